// The six music loops. Each is a chord progression with a few instrument layers,
// written into a circular buffer so that notes and echoes running past the end
// sound again at the start: the game restarts a track when it ends, and the loop
// then goes on without a seam.
//
//   BGM0  chapters 8 and 9 (and the action stage): driving, minor, with drums
//   BGM1  chapters 1 to 5 and most story events: light and curious
//   BGM2  story events of the middle chapters: slow and sad
//   BGM3  chapters 6 and 7: dark and uneasy
//   BGM4  the ending: warm and hopeful
//   BGM5  the chapter select: a calm music box
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/datagen/audio.h"

namespace datagen {

namespace {

// Synthesizes the music tracks sample by sample. Each track function picks a tempo, a key and one
// chord per bar, then layers notes and drums into a Loop through PadChords, Arpeggio, Melody and
// direct calls. Voices only add to the buffers, so layers can be written in any order, but Effects
// has to follow all of them because it reads the collected sends, and Finish comes last. Tracks
// share only constants and draw their randomness from fixed seeds, so MakeTrack can run on several
// threads and gives the same notes each time.
constexpr double kTau = 2 * std::numbers::pi;

// Equal temperament over MIDI note numbers: 69 is 440 Hz and 12 steps double the frequency, so 57
// gives 220 Hz.
double Hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12); }

struct Rng {
  uint32_t s;
  uint32_t Next() {
    s = s * 1664525u + 1013904223u;
    // The low bits of a generator modulo a power of two repeat after short periods, so the lowest
    // eight are dropped.
    return s >> 8;
  }
  float Unit() { return (Next() & 0xFFFF) / 65536.0f; }
  // Gives 0 to n - 1; n must be positive, since it is the divisor.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// PolyBLEP correction that takes the worst aliasing out of the saw and square.
double Blep(double t, double dt) {
  // t is the phase from 0 to 1 and dt its step per sample. Only the samples next to the wrap are
  // changed: the correction is -1 right after it and nears +1 right before it. Subtracted from a
  // saw that jumps from +1 to -1, it pulls both sides to about 0.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// Selects the envelope times and the oscillator in Note. Pluck and Pizz, Bell and MusicBox, and
// Pad and Strings share an oscillator and differ in its settings.
enum class Voice { Pluck, Bell, Pad, Strings, Bass, Lead, Arp, MusicBox, Pizz };

struct Loop {
  double bpm;
  // Must stay declared before the buffers: members are initialised in declaration order, and the
  // buffers take their size from this one.
  size_t frames;
  std::vector<float> left, right;
  std::vector<float> sendL, sendR;  // to the echo and the reverb

  // A bar is four beats, so 16 bars at a tempo of 100 are 64 beats or 38.4 seconds. The tempo must
  // be above zero.
  Loop(double tempo, int bars)
      : bpm(tempo),
        frames(static_cast<size_t>(bars * 4 * 60.0 / tempo * kSampleRate)),
        left(frames),
        right(frames),
        sendL(frames),
        sendR(frames) {}

  double Sec(double beats) const { return beats * 60.0 / bpm; }

  // Where a voice writes: equal-power panning, and the loop's wrap-around.
  struct Out {
    Loop& loop;
    size_t k;
    float gl, gr, send;
    // pan runs from -1 (left) to 1 (right); beyond that a square root would get a negative number.
    // The squares of both gains add up to 1: a pan of 0.3 gives about 0.59 and 0.81, and the
    // centre 0.71 on each side. The start may lie past the loop's end.
    Out(Loop& l, size_t start, float pan, float s)
        : loop(l),
          k(start % l.frames),
          gl(std::sqrt(0.5f * (1 - pan))),
          gr(std::sqrt(0.5f * (1 + pan))),
          send(s) {}
    void Add(float v) {
      float l = v * gl, r = v * gr;
      loop.left[k] += l;
      loop.right[k] += r;
      loop.sendL[k] += l * send;
      loop.sendR[k] += r * send;
      // Wrapping on each sample lets a tail run past the end, however long it is.
      if (++k == loop.frames) k = 0;
    }
  };

  void Note(double beat, double beats, double midi, Voice voice, float vel, float pan = 0,
            float send = 0.3f) {
    double f = Hz(midi);
    double hold = Sec(beats);
    double release = 0.08, attack = 0.004;
    switch (voice) {
      case Voice::Pad:
        attack = 0.5;
        release = 0.9;
        break;
      case Voice::Strings:
        attack = 0.3;
        release = 0.7;
        break;
      case Voice::Lead:
        attack = 0.02;
        release = 0.12;
        break;
      case Voice::Bass:
        attack = 0.006;
        release = 0.06;
        break;
      case Voice::Pluck:
      case Voice::Pizz:
        release = 0.6;
        break;
      case Voice::Bell:
      case Voice::MusicBox:
        release = 1.2;
        break;
      case Voice::Arp:
        release = 0.05;
        break;
    }
    size_t start = static_cast<size_t>(Sec(beat) * kSampleRate);
    // The release comes after the written length, so a note sounds longer than its beats and may
    // overlap the next one.
    size_t n = static_cast<size_t>((hold + release) * kSampleRate);
    Out out(*this, start, pan, send);
    // The three saws of a pad start at different phases so that their jumps do not coincide, and
    // the slight detuning of about 0.35 percent makes them drift against each other.
    double phase[3] = {0, 0.33, 0.67};
    const double detune[3] = {1.0, 1.0035, 0.9966};
    double lp = 0, lp2 = 0;
    // Exponential decays advance by one factor per sample.
    double decayTime = voice == Voice::Pizz ? 0.18 : (voice == Voice::Pluck ? 0.5 : 0.9);
    // The level falls to 1/e, about 37 percent, after decayTime seconds. Multiplying by a constant
    // avoids a call to exp for each sample.
    double decay = 1, decayStep = std::exp(-1.0 / (decayTime * kSampleRate));
    double fmDecay = 1, fmStep = std::exp(-1.0 / (0.25 * kSampleRate));
    // Coefficient of a one-pole low-pass with its cutoff at 900 or 1800 Hz; only the Pad and
    // Strings branch uses it.
    double padCut = 1 - std::exp(-kTau * (voice == Voice::Pad ? 900.0 : 1800.0) / kSampleRate);
    for (size_t i = 0; i < n; ++i) {
      double t = i / static_cast<double>(kSampleRate);
      // Starts at zero and rises in a line, which avoids a click at the note's start.
      double env = std::min(1.0, t / attack);
      // Multiplies the attack rather than replacing it, so a note shorter than its attack fades
      // from the level it had reached. The factor reaches zero at hold + release, where the sample
      // loop ends.
      if (t > hold) env *= std::max(0.0, 1 - (t - hold) / release);
      double v = 0;
      switch (voice) {
        case Voice::Pluck:
        case Voice::Pizz: {
          // Four harmonics from one sine and cosine, each dying faster than the last.
          double s1 = std::sin(kTau * f * t), c2 = 2 * std::cos(kTau * f * t);
          double s2 = c2 * s1, s3 = c2 * s2 - s1, s4 = c2 * s3 - s2;
          // Harmonic n gets the n-th power of the decay, so its time constant is divided by n: for
          // Pluck 0.5, 0.25, 0.17 and 0.125 seconds.
          double e1 = decay, e2 = e1 * e1, e3 = e2 * e1, e4 = e3 * e1;
          v = s1 * e1 + s2 * e2 / 3.1 + s3 * e3 / 6.6 + s4 * e4 / 11.5;
          decay *= decayStep;
          break;
        }
        case Voice::Bell:
        case Voice::MusicBox: {
          // Frequency modulation: the non-integer ratio of Bell gives overtones off the harmonic
          // series, while 4.0 keeps them on it. The modulation fades faster than the level, so the
          // strike is bright and the tail close to a plain sine.
          double ratio = voice == Voice::Bell ? 3.5 : 4.0;
          double idx = (voice == Voice::Bell ? 2.2 : 1.4) * fmDecay;
          v = std::sin(kTau * f * t + idx * std::sin(kTau * f * ratio * t)) * decay;
          decay *= decayStep;
          fmDecay *= fmStep;
          break;
        }
        case Voice::Pad:
        case Voice::Strings: {
          double vib = voice == Voice::Strings ? 1 + 0.004 * std::sin(kTau * 5.2 * t) : 1;
          double saw = 0;
          for (int k = 0; k < 3; ++k) {
            double dt = f * detune[k] * vib / kSampleRate;
            // The phase is summed step by step because vibrato changes the frequency; computing it
            // as frequency times t would make the pitch swing wider as t grows.
            phase[k] += dt;
            phase[k] -= std::floor(phase[k]);
            saw += 2 * phase[k] - 1 - Blep(phase[k], dt);
          }
          lp += padCut * (saw / 3 - lp);
          // A second identical filter doubles the steepness of the roll-off.
          lp2 += padCut * (lp - lp2);
          v = lp2;
          break;
        }
        case Voice::Bass: {
          // ph runs from 0 to 1 and the formula makes a triangle: 1 at 0, -1 at 0.5. The sine
          // added to it sounds an octave lower.
          double ph = f * t - std::floor(f * t);
          v = 0.7 * (4 * std::fabs(ph - 0.5) - 1) + 0.5 * std::sin(kTau * f * 0.5 * t);
          break;
        }
        case Voice::Lead: {
          // Vibrato sets in only after 0.15 seconds, so short notes stay steady.
          double vib = t > 0.15 ? 1 + 0.006 * std::sin(kTau * 5.5 * t) : 1;
          double dt = f * vib / kSampleRate;
          phase[0] += dt;
          phase[0] -= std::floor(phase[0]);
          // A square jumps twice per cycle, up at 0 and down at 0.5, so each edge gets its own
          // correction, the second with the phase shifted by half a cycle.
          double sq = (phase[0] < 0.5 ? 1 : -1) + Blep(phase[0], dt) -
                      Blep(std::fmod(phase[0] + 0.5, 1.0), dt);
          double a = 1 - std::exp(-kTau * 2200.0 / kSampleRate);
          lp += a * (sq - lp);
          v = lp * 0.6;
          break;
        }
        case Voice::Arp: {
          double dt = f / kSampleRate;
          phase[0] += dt;
          phase[0] -= std::floor(phase[0]);
          double saw = 2 * phase[0] - 1 - Blep(phase[0], dt);
          // The cutoff falls from 3800 Hz towards 300 Hz, to about 1590 Hz after 0.06 seconds. The
          // filter coefficient is therefore worked out anew for each sample.
          double cut = 300 + 3500 * std::exp(-t / 0.06);
          double a = 1 - std::exp(-kTau * cut / kSampleRate);
          lp += a * (saw - lp);
          v = lp * std::exp(-t / 0.18);
          break;
        }
      }
      out.Add(static_cast<float>(v * env * vel));
    }
  }

  void Drum(double beat, int kind, float vel, uint32_t seed) {
    size_t start = static_cast<size_t>(Sec(beat) * kSampleRate);
    // The multiplication spreads neighbouring seeds apart. The added 1 makes seed 0 start at 1,
    // because the xorshift below would stay at 0 forever from a state of 0.
    uint32_t s = seed * 2654435761u + 1;
    double hp = 0, lp = 0;
    double len = kind == 0 ? 0.35 : kind == 1 ? 0.2 : 0.06;
    size_t n = static_cast<size_t>(len * kSampleRate);
    double phase = 0;
    Out out(*this, start, kind == 2 ? 0.3f : 0, kind == 1 ? 0.15f : 0.05f);
    for (size_t i = 0; i < n; ++i) {
      double t = i / static_cast<double>(kSampleRate);
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      // Maps 16 bits to the range from -1 to just under 1.
      double noise = (s & 0xFFFF) / 32768.0 - 1;
      double v = 0;
      if (kind == 0) {  // kick
        // The pitch drops from 135 Hz towards 45 Hz, so the phase is summed rather than computed
        // from t.
        phase += (45 + 90 * std::exp(-t / 0.03)) / kSampleRate;
        v = std::sin(kTau * phase) * std::exp(-t / 0.12);
      } else if (kind == 1) {  // snare or clap
        lp += 0.5 * (noise - lp);
        v = (0.6 * lp + 0.4 * std::sin(kTau * 190 * t)) * std::exp(-t / 0.06);
      } else {  // hat or shaker
        // hp follows the slow part of the noise; subtracting it leaves the high part.
        hp += 0.2 * (noise - hp);
        v = (noise - hp) * std::exp(-t / 0.018);
      }
      // A one-millisecond fade-in keeps the hit from starting with a click.
      out.Add(static_cast<float>(v * vel * std::min(1.0, t / 0.001)));
    }
  }

  // The echo and the reverb run twice around the loop, and only the second pass is
  // kept, so the tails at the loop's end carry over into its start.
  void Effects(double echoBeats, float echoFeedback, float echoMix, float reverbMix) {
    // Delay in samples: 0.75 beats at a tempo of 132 are about 0.34 seconds.
    size_t echo = static_cast<size_t>(Sec(echoBeats) * kSampleRate);
    if (echo > 0 && echoMix > 0) {
      std::vector<float> bl(echo), br(echo);
      for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < frames; ++i) {
          // The index counts on from the first pass, so the second one finds the delay lines just
          // as the loop's end left them.
          size_t k = (pass * frames + i) % echo;
          // Read before the slot is overwritten: it holds what was stored one echo length earlier.
          // With a feedback of 0.35, each repeat has 35 percent of the one before.
          float dl = bl[k], dr = br[k];
          bl[k] = sendR[i] + dr * echoFeedback;  // ping-pong between the sides
          br[k] = sendL[i] + dl * echoFeedback;
          if (pass == 1) {
            left[i] += dl * echoMix;
            right[i] += dr * echoMix;
          }
        }
    }
    if (reverbMix > 0) {
      // Lengths in samples of four parallel delay lines and of two more run one after the other.
      // They differ so that the repeats do not fall together.
      const size_t combs[4] = {1557, 1617, 1491, 1422};
      const size_t allpasses[2] = {225, 556};
      for (int ch = 0; ch < 2; ++ch) {
        // The input is the dry send, not the mix, so echo repeats get no reverb of their own.
        const std::vector<float>& in = ch ? sendR : sendL;
        std::vector<float>& out = ch ? right : left;
        std::vector<std::vector<float>> cb(4), ab(2);
        // The right channel uses slightly longer lines than the left, which makes the two tails
        // differ and sound wide.
        for (int j = 0; j < 4; ++j) cb[j].assign(combs[j] + ch * 23, 0);
        for (int j = 0; j < 2; ++j) ab[j].assign(allpasses[j] + ch * 11, 0);
        std::vector<size_t> ci(4, 0), ai(2, 0);
        std::vector<float> damp(4, 0);
        for (int pass = 0; pass < 2; ++pass)
          for (size_t i = 0; i < frames; ++i) {
            float x = in[i] * 0.2f, y = 0;
            for (int j = 0; j < 4; ++j) {
              float d = cb[j][ci[j]];
              // A low-pass inside the feedback, so high tones die away sooner. It passes slow
              // signals at a gain of 1, and the factor 0.82 after it keeps the loop below 1 so
              // that the tail fades.
              damp[j] = d * 0.7f + damp[j] * 0.3f;
              cb[j][ci[j]] = x + damp[j] * 0.82f;
              if (++ci[j] == cb[j].size()) ci[j] = 0;
              y += d;
            }
            for (int j = 0; j < 2; ++j) {
              float d = ab[j][ai[j]];
              ab[j][ai[j]] = y + d * 0.5f;
              if (++ai[j] == ab[j].size()) ai[j] = 0;
              y = d - y * 0.5f;
            }
            if (pass == 1) out[i] += y * reverbMix;
          }
      }
    }
  }

  // Interleaves left and right into one buffer. Sends are not copied: they are heard only through
  // Effects, which must have run before.
  Sound Finish() {
    Sound s;
    s.channels = 2;
    s.samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      s.samples[2 * i] = left[i];
      s.samples[2 * i + 1] = right[i];
    }
    Normalize(s, 0.89f);
    return s;
  }
};

// Scales as semitone steps from the root.
const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
// Differs from kMinor only in the second note, one semitone above the root instead of two.
const int kPhrygian[7] = {0, 1, 3, 5, 7, 8, 10};

// root is a MIDI note number; scale must point to seven steps.
struct Key {
  int root;
  const int* scale;
  // The note of scale degree d (any integer, octaves wrap).
  int Degree(int d) const {
    // Rounds the octave down for negative degrees, where plain division would round towards zero.
    // Degree -1 gives octave -1 and scale index 6: with root 57 in minor, 57 - 12 + 10 = 55.
    int oct = d >= 0 ? d / 7 : -((-d + 6) / 7);
    return root + 12 * oct + scale[d - oct * 7];
  }
  std::vector<int> Chord(int d, int notes = 3) const {
    std::vector<int> out;
    // Stacks every second scale degree. With root 57 in minor, d = 5 takes degrees 5, 7 and 9,
    // which are notes 65, 69 and 72.
    for (int i = 0; i < notes; ++i) out.push_back(Degree(d + 2 * i));
    return out;
  }
};

void PadChords(Loop& L, const Key& k, const std::vector<int>& chords, int octave, Voice v,
               float vel) {
  for (size_t bar = 0; bar < chords.size(); ++bar)
    for (int note : k.Chord(chords[bar], 3))
      L.Note(bar * 4.0, 4, note + 12 * octave, v, vel, (note % 3 - 1) * 0.3f, 0.6f);
}

void Arpeggio(Loop& L, const Key& k, const std::vector<int>& chords, int octave, double step,
              const std::vector<int>& pattern, Voice v, float vel, float pan, float send) {
  // Steps per bar: 16 for 0.25, 8 for 0.5. The pattern starts over in each bar and repeats when it
  // is shorter than the bar.
  int perBar = static_cast<int>(4 / step);
  for (size_t bar = 0; bar < chords.size(); ++bar) {
    std::vector<int> tones = k.Chord(chords[bar], 4);
    for (int i = 0; i < perBar; ++i) {
      int p = pattern[i % pattern.size()];
      // Pattern values 0 to 3 pick one of the four chord tones, and 4 upwards the same tones an
      // octave higher: 4 is the root again. Values must not be negative.
      int note = tones[p % 4] + 12 * (octave + p / 4);
      float accent = (i % 4 == 0) ? 1.0f : 0.8f;
      L.Note(bar * 4.0 + i * step, step * 0.9, note, v, vel * accent, pan, send);
    }
  }
}

// A melody over the chords: rhythm from a pattern of (beat, length) per bar, pitches
// moving by step through the scale and landing on chord tones on the strong beats.
void Melody(Loop& L, const Key& k, const std::vector<int>& chords, size_t fromBar, int octave,
            const std::vector<std::pair<double, double>>& rhythm, Voice v, float vel, uint32_t seed,
            float send = 0.45f) {
  Rng rng{seed};
  // Positions are scale degrees, not notes, and seven make an octave. The line starts on the root
  // of its first chord.
  int deg = chords[fromBar] + 7 * octave;
  for (size_t bar = fromBar; bar < chords.size(); ++bar) {
    for (size_t i = 0; i < rhythm.size(); ++i) {
      auto [at, len] = rhythm[i];
      // Beats 0 and 2 of the bar are strong.
      bool strong = std::fmod(at, 2.0) == 0;
      bool last = bar + 1 == chords.size() && i + 1 == rhythm.size();
      if (last) {
        // Takes the nearer root: from 5 above the lower one it goes up to 7, from 3 it goes down
        // to 0.
        deg = 7 * octave + (deg - 7 * octave > 3 ? 7 : 0);  // home on the root
      } else if (strong) {
        // nearest chord tone to where the line is
        int best = deg, bestDist = 99;
        for (int c = -7; c <= 7; ++c) {
          int cand = chords[bar] + 7 * octave + c;
          // Distance above the chord's root within an octave, made non-negative; 0, 2 and 4 are
          // the triad.
          int rel = ((cand - chords[bar]) % 7 + 7) % 7;
          if (rel != 0 && rel != 2 && rel != 4) continue;
          int dist = std::abs(cand - deg);
          // The strict comparison lets the lower of two equally near tones win, since candidates
          // are tried upwards.
          if (dist < bestDist) best = cand, bestDist = dist;
        }
        deg = best;
      } else {
        int move = rng.Below(5) - 2;
        // A draw of 0 would repeat the note, so it becomes a step up, which makes +1 twice as
        // likely as each other move.
        if (move == 0) move = 1;
        deg += move;
      }
      // Keeps the line within two degrees below and nine above its base octave, so random steps
      // cannot wander off.
      deg = std::clamp(deg, 7 * octave - 2, 7 * octave + 9);
      L.Note(bar * 4.0 + at, len, k.Degree(deg), v, vel, 0.1f, send);
    }
  }
}

Sound Track0() {  // driving minor, chapters 8 and 9
  Loop L(132, 16);
  Key k{57, kMinor};
  // One scale degree per bar. The list should be as long as the loop has bars: a shorter one
  // leaves bars without harmony, a longer one wraps onto the start.
  std::vector<int> ch = {0, 5, 2, 6, 0, 5, 6, 4, 0, 5, 2, 6, 0, 5, 6, 4};
  for (int b = 0; b < 16 * 4; ++b) {
    // The beat number serves as the seed, with an offset per layer, so the noise differs from hit
    // to hit.
    L.Drum(b, 0, b % 4 == 0 ? 0.95f : 0.75f, b);
    if (b % 4 == 1 || b % 4 == 3) L.Drum(b, 1, 0.55f, b + 100);
    L.Drum(b + 0.5, 2, 0.28f, b + 200);
    L.Drum(b, 2, 0.18f, b + 300);
  }
  for (size_t bar = 0; bar < ch.size(); ++bar)
    for (int i = 0; i < 8; ++i)
      L.Note(bar * 4.0 + i * 0.5, 0.42, k.Degree(ch[bar]) - 12 + (i % 4 == 3 ? 12 : 0), Voice::Bass,
             0.55f, 0, 0);
  Arpeggio(L, k, ch, 1, 0.25, {0, 1, 2, 4, 2, 1, 3, 1}, Voice::Arp, 0.16f, 0.35f, 0.4f);
  PadChords(L, k, ch, 0, Voice::Pad, 0.08f);
  // Enters at bar 8, so the first half of the loop has no melody.
  Melody(L, k, ch, 8, 1, {{0, 1}, {1, 0.5}, {1.5, 0.5}, {2, 1.5}, {3.5, 0.5}}, Voice::Lead, 0.2f,
         17);
  L.Effects(0.75, 0.35f, 0.3f, 0.25f);
  return L.Finish();
}

Sound Track1() {  // light and curious, the first chapters
  Loop L(100, 16);
  Key k{53, kMajor};
  std::vector<int> ch = {0, 4, 5, 3, 0, 4, 3, 4, 0, 4, 5, 3, 0, 4, 3, 4};
  Arpeggio(L, k, ch, 1, 0.5, {0, 2, 4, 2, 1, 2, 4, 2}, Voice::Pluck, 0.22f, -0.3f, 0.35f);
  for (size_t bar = 0; bar < ch.size(); ++bar) {
    L.Note(bar * 4.0, 1.8, k.Degree(ch[bar]) - 12, Voice::Bass, 0.4f, 0, 0);
    // Four degrees above the chord's root is its fifth, played on the second half of the bar.
    L.Note(bar * 4.0 + 2, 1.8, k.Degree(ch[bar] + 4) - 12, Voice::Bass, 0.32f, 0, 0);
  }
  for (int b = 0; b < 16 * 4; ++b) {
    if (b % 4 == 0) L.Drum(b, 0, 0.5f, b);
    L.Drum(b + 0.5, 2, 0.2f, b + 50);
  }
  PadChords(L, k, ch, 0, Voice::Pad, 0.05f);
  Melody(L, k, ch, 4, 2, {{0, 1.5}, {1.5, 0.5}, {2, 1}, {3, 1}}, Voice::Bell, 0.22f, 29);
  L.Effects(0.75, 0.3f, 0.25f, 0.3f);
  return L.Finish();
}

Sound Track2() {  // slow and sad, story events
  Loop L(70, 12);
  Key k{50, kMinor};
  std::vector<int> ch = {0, 5, 2, 6, 3, 0, 4, 0, 0, 5, 3, 4};
  PadChords(L, k, ch, 0, Voice::Strings, 0.12f);
  Arpeggio(L, k, ch, 1, 1, {0, 1, 2, 1}, Voice::Pluck, 0.2f, -0.2f, 0.5f);
  for (size_t bar = 0; bar < ch.size(); ++bar)
    L.Note(bar * 4.0, 3.8, k.Degree(ch[bar]) - 12, Voice::Bass, 0.3f, 0, 0.1f);
  Melody(L, k, ch, 0, 2, {{0, 2}, {2, 1}, {3, 1}}, Voice::Bell, 0.16f, 41, 0.6f);
  L.Effects(1.0, 0.3f, 0.2f, 0.5f);
  return L.Finish();
}

Sound Track3() {  // dark and uneasy, the middle chapters
  Loop L(88, 16);
  Key k{52, kPhrygian};
  std::vector<int> ch = {0, 1, 0, 6, 0, 1, 5, 6, 0, 1, 0, 6, 3, 1, 5, 6};
  PadChords(L, k, ch, -1, Voice::Pad, 0.1f);
  for (size_t bar = 0; bar < ch.size(); ++bar)
    for (int i = 0; i < 8; ++i)
      L.Note(bar * 4.0 + i * 0.5, 0.3, k.Degree(ch[bar]) - 12, Voice::Bass, i % 2 ? 0.25f : 0.4f, 0,
             0);
  Arpeggio(L, k, ch, 1, 0.25, {0, 2, 1, 3, 2, 0, 3, 1}, Voice::Pluck, 0.12f, 0.4f, 0.6f);
  for (int b = 0; b < 16 * 4; ++b) L.Drum(b + 0.5, 2, 0.14f, b + 70);
  // Every second bar, off the beat: degree + 11 is the chord's fifth an octave up.
  for (size_t bar = 0; bar < ch.size(); bar += 2)
    L.Note(bar * 4.0 + 2.5, 2, k.Degree(ch[bar] + 11), Voice::Bell, 0.12f, -0.4f, 0.8f);
  L.Effects(0.75, 0.45f, 0.35f, 0.4f);
  return L.Finish();
}

Sound Track4() {  // warm and hopeful, the ending
  Loop L(76, 12);
  Key k{48, kMajor};
  // Ends on degree 4, which leads back to the opening degree 0 when the loop repeats.
  std::vector<int> ch = {0, 4, 5, 3, 0, 4, 3, 3, 5, 3, 4, 4};
  PadChords(L, k, ch, 0, Voice::Strings, 0.12f);
  Arpeggio(L, k, ch, 1, 0.5, {0, 1, 2, 3, 2, 1, 2, 1}, Voice::Pluck, 0.18f, -0.25f, 0.4f);
  for (size_t bar = 0; bar < ch.size(); ++bar)
    L.Note(bar * 4.0, 3.8, k.Degree(ch[bar]) - 12, Voice::Bass, 0.32f, 0, 0.1f);
  Melody(L, k, ch, 0, 2, {{0, 1.5}, {1.5, 0.5}, {2, 2}}, Voice::Bell, 0.2f, 53, 0.55f);
  L.Effects(0.75, 0.3f, 0.2f, 0.45f);
  return L.Finish();
}

Sound Track5() {  // a calm music box, the chapter select
  Loop L(112, 12);
  Key k{55, kMajor};
  std::vector<int> ch = {0, 5, 3, 4, 0, 5, 3, 4, 0, 5, 3, 4};
  Arpeggio(L, k, ch, 2, 0.5, {0, 2, 4, 2, 1, 4, 2, 4}, Voice::MusicBox, 0.16f, 0.3f, 0.4f);
  // The plucked bass alternates between root and fifth from beat to beat.
  for (size_t bar = 0; bar < ch.size(); ++bar)
    for (int beat = 0; beat < 4; ++beat)
      L.Note(bar * 4.0 + beat, 0.5, k.Degree(ch[bar] + (beat % 2 ? 4 : 0)) - 12, Voice::Pizz, 0.35f,
             -0.2f, 0.1f);
  for (int b = 0; b < 12 * 4; ++b) {
    if (b % 2 == 1) L.Drum(b, 1, 0.2f, b + 90);
    L.Drum(b + 0.5, 2, 0.12f, b + 95);
  }
  Melody(L, k, ch, 4, 2, {{0, 1}, {1, 1}, {2, 1.5}, {3.5, 0.5}}, Voice::Bell, 0.18f, 67);
  L.Effects(0.5, 0.25f, 0.2f, 0.3f);
  return L.Finish();
}

}  // namespace

// Numbers outside 0 to 5 give a default-constructed Sound instead of an error.
Sound MakeTrack(int n) {
  switch (n) {
    case 0:
      return Track0();
    case 1:
      return Track1();
    case 2:
      return Track2();
    case 3:
      return Track3();
    case 4:
      return Track4();
    case 5:
      return Track5();
    default:
      return {};
  }
}

}  // namespace datagen
