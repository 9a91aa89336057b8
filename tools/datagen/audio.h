// Sound for the demo data: the sixteen effects and the six music loops, synthesised
// into 16-bit PCM WAV files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

inline constexpr int kSampleRate = 44100;

// Interleaved samples of channels channels, each -1..1.
struct Sound {
  int channels = 1;
  std::vector<float> samples;
  double Seconds() const { return samples.size() / static_cast<double>(channels) / kSampleRate; }
};

// Scales the sound so that its loudest sample has the given peak.
void Normalize(Sound& s, float peak);

// Writes a 16-bit PCM WAV file; false (and one line on standard error) on failure.
bool WriteWav(const std::string& path, const Sound& s);

// Effect n (0..15) of the game's list: what each is for is said in sounds.cpp.
Sound MakeEffect(int n);
inline constexpr int kEffectCount = 16;

// Music track n (0..5): a stereo loop whose end runs straight into its start.
Sound MakeTrack(int n);
inline constexpr int kTrackCount = 6;

}  // namespace datagen
