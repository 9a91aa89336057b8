// The sixteen sound effects, each made for what the game plays it for.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "tools/datagen/audio.h"

namespace datagen {

namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

struct Noise {
  uint32_t s;
  float Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (s & 0xFFFFFF) / 8388608.0f - 1.0f;
  }
};

// A mono buffer built from layers; every layer is added in at a start time.
struct Fx {
  std::vector<float> buf;
  explicit Fx(float seconds) : buf(static_cast<size_t>(seconds * kSampleRate), 0.0f) {}

  // A tone whose frequency glides from f0 to f1 (exponentially) over its length.
  // shape: 0 sine, 1 triangle, 2 square, 3 saw. decay: envelope time constant.
  void Tone(float start, float length, float f0, float f1, int shape, float gain, float decay,
            float attack = 0.003f, float vibrato = 0, float duty = 0.5f) {
    size_t s0 = static_cast<size_t>(start * kSampleRate);
    size_t n = static_cast<size_t>(length * kSampleRate);
    float phase = 0;
    for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
      float t = i / static_cast<float>(kSampleRate);
      float f = f0 * std::pow(f1 / f0, t / length);
      if (vibrato > 0) f *= 1 + 0.03f * std::sin(kTau * vibrato * t);
      phase += f / kSampleRate;
      phase -= std::floor(phase);
      float v;
      switch (shape) {
        case 1:
          v = 4 * std::fabs(phase - 0.5f) - 1;
          break;
        case 2:
          v = phase < duty ? 0.8f : -0.8f;
          break;
        case 3:
          v = 2 * phase - 1;
          break;
        default:
          v = std::sin(kTau * phase);
          break;
      }
      float env = std::min(1.0f, t / attack) * std::exp(-t / decay);
      float tail = std::min(1.0f, (length - t) / 0.005f);
      buf[s0 + i] += v * env * tail * gain;
    }
  }

  // Noise through a one-pole low-pass whose cutoff glides from c0 to c1 (Hz).
  void Hiss(float start, float length, float c0, float c1, float gain, float decay, uint32_t seed,
            float highpass = 0) {
    Noise rng{seed};
    size_t s0 = static_cast<size_t>(start * kSampleRate);
    size_t n = static_cast<size_t>(length * kSampleRate);
    float lp1 = 0, lp = 0, hp = 0;
    for (size_t i = 0; i < n && s0 + i < buf.size(); ++i) {
      float t = i / static_cast<float>(kSampleRate);
      float cut = c0 * std::pow(c1 / c0, t / length);
      float a = 1 - std::exp(-kTau * cut / kSampleRate);
      // Two poles: a duller, less hissing noise.
      lp1 += a * (rng.Next() - lp1);
      lp += a * (lp1 - lp);
      float v = lp;
      if (highpass > 0) {
        float b = 1 - std::exp(-kTau * highpass / kSampleRate);
        hp += b * (lp - hp);
        v = lp - hp;
      }
      float env = std::min(1.0f, t / 0.002f) * std::exp(-t / decay);
      float tail = std::min(1.0f, (length - t) / 0.005f);
      buf[s0 + i] += v * env * tail * gain;
    }
  }

  // A bell: a sine with inharmonic partials that die away faster than the body.
  void Bell(float start, float freq, float length, float gain) {
    Tone(start, length, freq, freq, 0, gain, length * 0.35f, 0.002f);
    Tone(start, length * 0.6f, freq * 2.76f, freq * 2.76f, 0, gain * 0.35f, length * 0.12f, 0.002f);
    Tone(start, length * 0.4f, freq * 5.4f, freq * 5.4f, 0, gain * 0.15f, length * 0.06f, 0.002f);
  }
};

float Midi(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12); }

Sound Finish(Fx& fx, float peak = 0.8f) {
  Sound s;
  s.channels = 1;
  s.samples = std::move(fx.buf);
  Normalize(s, peak);
  return s;
}

}  // namespace

Sound MakeEffect(int n) {
  switch (n) {
    case 0: {  // jump: a quick upward chirp
      Fx fx(0.22f);
      fx.Tone(0, 0.22f, 320, 980, 2, 0.6f, 0.09f, 0.003f, 0, 0.25f);
      return Finish(fx, 0.6f);
    }
    case 1: {  // break: a crunch of stone, a low thump and falling grit
      Fx fx(0.5f);
      fx.Tone(0, 0.25f, 140, 45, 0, 1.0f, 0.08f, 0.001f);
      fx.Hiss(0, 0.45f, 5000, 300, 0.9f, 0.12f, 11);
      for (int i = 0; i < 6; ++i)
        fx.Hiss(0.05f + i * 0.045f, 0.03f, 3000, 1500, 0.5f - i * 0.06f, 0.01f, 20 + i, 600);
      return Finish(fx);
    }
    case 2: {  // hit: a harsh knock
      Fx fx(0.2f);
      fx.Tone(0, 0.2f, 260, 80, 2, 0.7f, 0.05f, 0.001f);
      fx.Hiss(0, 0.12f, 6000, 1000, 0.6f, 0.03f, 3);
      return Finish(fx);
    }
    case 3: {  // shot: a bright falling zap
      Fx fx(0.16f);
      fx.Tone(0, 0.16f, 1600, 420, 3, 0.6f, 0.06f, 0.001f);
      return Finish(fx, 0.55f);
    }
    case 4: {  // hole filled (and dash): a heavy block settling into the ground
      Fx fx(0.45f);
      fx.Tone(0, 0.4f, 110, 38, 0, 1.0f, 0.12f, 0.002f);
      fx.Tone(0.01f, 0.3f, 220, 90, 1, 0.3f, 0.07f, 0.002f);
      fx.Hiss(0, 0.4f, 1200, 150, 0.6f, 0.1f, 5);
      return Finish(fx);
    }
    case 5: {  // pickup: a bright two-note ding
      Fx fx(0.36f);
      fx.Tone(0, 0.08f, Midi(83), Midi(83), 1, 0.5f, 0.06f);
      fx.Tone(0, 0.08f, Midi(95), Midi(95), 0, 0.2f, 0.04f);
      fx.Tone(0.07f, 0.29f, Midi(88), Midi(88), 1, 0.55f, 0.12f);
      fx.Tone(0.07f, 0.29f, Midi(100), Midi(100), 0, 0.25f, 0.07f);
      return Finish(fx, 0.7f);
    }
    case 6: {  // decide: an upward fifth, clear and short
      Fx fx(0.28f);
      fx.Bell(0, Midi(81), 0.12f, 0.5f);
      fx.Bell(0.06f, Midi(88), 0.22f, 0.6f);
      return Finish(fx, 0.7f);
    }
    case 7: {  // spare: a soft pop (loaded, never played)
      Fx fx(0.12f);
      fx.Tone(0, 0.12f, 700, 300, 0, 0.6f, 0.03f);
      return Finish(fx, 0.5f);
    }
    case 8: {  // cursor: a tiny tick
      Fx fx(0.06f);
      fx.Tone(0, 0.06f, 1500, 1300, 1, 0.5f, 0.015f, 0.001f);
      return Finish(fx, 0.5f);
    }
    case 9: {  // enemy fire: a lower, duller zap
      Fx fx(0.2f);
      fx.Tone(0, 0.2f, 700, 180, 2, 0.6f, 0.07f, 0.002f);
      return Finish(fx, 0.55f);
    }
    case 10: {  // death: a long wobbling fall
      Fx fx(0.95f);
      fx.Tone(0, 0.95f, 700, 90, 2, 0.6f, 0.5f, 0.003f, 9);
      fx.Hiss(0.3f, 0.65f, 2000, 200, 0.3f, 0.3f, 10);
      return Finish(fx, 0.7f);
    }
    case 11: {  // warp: a shimmering rise with a rushing sweep
      Fx fx(0.9f);
      fx.Tone(0, 0.9f, 180, 1400, 0, 0.5f, 0.6f, 0.05f, 14);
      fx.Tone(0, 0.9f, 270, 2100, 1, 0.25f, 0.5f, 0.05f, 11);
      fx.Hiss(0, 0.9f, 400, 6000, 0.35f, 0.5f, 7, 200);
      for (int i = 0; i < 5; ++i) fx.Bell(0.35f + i * 0.1f, Midi(84 + i * 3), 0.3f, 0.15f);
      return Finish(fx, 0.75f);
    }
    case 12: {  // pause: two soft falling tones, the menu opens
      Fx fx(0.32f);
      fx.Tone(0, 0.14f, Midi(84), Midi(84), 0, 0.6f, 0.1f, 0.004f);
      fx.Tone(0.1f, 0.22f, Midi(79), Midi(79), 0, 0.6f, 0.12f, 0.004f);
      return Finish(fx, 0.65f);
    }
    case 13: {  // stage clear: a short fanfare ending on a held major chord
      Fx fx(1.7f);
      const float notes[4] = {72, 76, 79, 84};
      for (int i = 0; i < 4; ++i) {
        fx.Tone(i * 0.09f, 0.16f, Midi(notes[i]), Midi(notes[i]), 2, 0.3f, 0.1f, 0.004f, 0, 0.35f);
        fx.Tone(i * 0.09f, 0.16f, Midi(notes[i]), Midi(notes[i]), 1, 0.4f, 0.1f, 0.004f);
      }
      for (float note : {72.0f, 76.0f, 79.0f, 84.0f}) {
        fx.Tone(0.4f, 1.3f, Midi(note), Midi(note), 3, 0.18f, 0.6f, 0.02f, 5);
        fx.Tone(0.4f, 1.3f, Midi(note), Midi(note), 1, 0.28f, 0.7f, 0.02f);
      }
      fx.Bell(0.4f, Midi(96), 1.0f, 0.3f);
      return Finish(fx);
    }
    case 14: {  // save: a calm rising chime
      Fx fx(1.1f);
      fx.Bell(0, Midi(79), 0.9f, 0.5f);
      fx.Bell(0.12f, Midi(83), 0.9f, 0.5f);
      fx.Bell(0.24f, Midi(86), 0.86f, 0.6f);
      return Finish(fx, 0.7f);
    }
    case 15: {  // block slide: stone scraping over stone for one tile
      Fx fx(0.27f);
      Noise rng{15};
      fx.Hiss(0, 0.27f, 900, 600, 0.9f, 1.0f, 15, 120);
      for (size_t i = 0; i < fx.buf.size(); ++i) {
        float t = i / static_cast<float>(kSampleRate);
        float rough = 0.65f + 0.35f * std::sin(kTau * 37 * t + 0.3f * rng.Next());
        float env = std::min(1.0f, t / 0.02f) * std::min(1.0f, (0.27f - t) / 0.06f);
        fx.buf[i] *= rough * env;
      }
      fx.Tone(0, 0.27f, 70, 60, 1, 0.25f, 0.3f, 0.02f);
      return Finish(fx, 0.6f);
    }
    default:
      return {};
  }
}

void Normalize(Sound& s, float peak) {
  float loudest = 0;
  for (float v : s.samples) loudest = std::max(loudest, std::fabs(v));
  if (loudest <= 0) return;
  float k = peak / loudest;
  for (float& v : s.samples) v *= k;
}

bool WriteWav(const std::string& path, const Sound& s) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
    return false;
  }
  auto u32 = [f](uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [f](uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  uint32_t dataBytes = static_cast<uint32_t>(s.samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(s.channels));
  u32(kSampleRate);
  u32(kSampleRate * s.channels * 2);
  u16(static_cast<uint16_t>(s.channels * 2));
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  std::vector<unsigned char> pcm(dataBytes);
  for (size_t i = 0; i < s.samples.size(); ++i) {
    int v = static_cast<int>(std::lround(std::clamp(s.samples[i], -1.0f, 1.0f) * 32767));
    pcm[2 * i] = static_cast<unsigned char>(v & 255);
    pcm[2 * i + 1] = static_cast<unsigned char>((v >> 8) & 255);
  }
  std::fwrite(pcm.data(), 1, pcm.size(), f);
  bool ok = !std::ferror(f);
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace datagen
