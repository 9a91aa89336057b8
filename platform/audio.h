// The one audio device that sound effects and music share. Levels are in hundredths
// of a decibel, as the game's sound code reckons them: 0 is full level, -10000 (and
// anything below) silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

constexpr long SilentLevel = -10000;

// The linear gain (0 to 1) of a level in hundredths of a decibel.
float GainFromLevel(long level);

// A volume fraction (1 full, 0 silent) as a level of hundredths of a decibel:
// perDecade × log10(fraction), within floor and 0. Silence, a negative fraction or
// no number at all is the floor; none of them reaches the logarithm.
int32_t LevelFromFraction(float fraction, float perDecade, int32_t floor);

// A decoded sound effect. Repeats is the number of extra plays after the first.
class SoundSample {
 public:
  virtual ~SoundSample() = default;
  int Repeats = 0;
};

// One music track. Position and duration are in units of 100 ns.
class MusicStream {
 public:
  virtual ~MusicStream() = default;
  // Starts from the held position, or resumes after a pause.
  virtual void Run() = 0;
  virtual void Pause() = 0;
  // Halts and holds the position where it was.
  virtual void Stop() = 0;
  // True once the track has played to its end, until it is run again. A stop is
  // not an end.
  virtual bool HasEnded() = 0;
  virtual int64_t GetPosition() = 0;
  virtual int64_t GetDuration() = 0;
  // Clamped to the track.
  virtual void SetPosition(int64_t units) = 0;
  virtual void SetVolume(long level) = 0;
  virtual long GetVolume() = 0;
  // -10000 (left only) to 10000 (right only).
  virtual void SetBalance(long balance) = 0;
  virtual long GetBalance() = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Null when the file cannot be read or decoded.
  virtual std::unique_ptr<SoundSample> LoadSample(const std::string& path) = 0;
  // data must outlive the sample.
  virtual std::unique_ptr<SoundSample> LoadSample(const unsigned char* data, size_t size) = 0;
  // Starts one more instance on a free channel; instances already playing go on.
  virtual bool Play(SoundSample& sample) = 0;
  virtual void Stop(SoundSample& sample) = 0;
  virtual int PlayingInstances(const SoundSample& sample) = 0;
  // The level of every effect, playing or not.
  virtual void SetEffectsLevel(long level) = 0;
  // Null when the file cannot be opened or decoded. The track starts stopped at its
  // beginning, at full level and centred.
  virtual std::unique_ptr<MusicStream> OpenMusic(const std::string& path) = 0;
};

class FakeAudio;

// The audio device: SDL_mixer, opened on first use, or fake when it is given. Null
// when no device can be opened, or the fake is not Open (the game then runs silent).
AudioDevice* GetAudioDevice(FakeAudio* fake = nullptr);

// Records what the game plays, for tests. Samples load from any file that can be
// read; a track lasts MusicSeconds and ends only when EndMusic says so.
class FakeAudio : public AudioDevice {
 public:
  bool Open = true;  // false: behaves as a machine without a sound device
  double MusicSeconds = 10.0;
  long EffectsLevel = 0;
  // "play <name>", "stop <name>", "effects-level <n>", "music-open <path>",
  // "music-run", "music-pause", "music-stop", "music-position <units>",
  // "music-volume <n>", "music-balance <n>".
  std::vector<std::string> Events;

  // The names played, in order (a file's path, or "memory" for a sample from memory).
  std::vector<std::string> Played() const;
  // The running track reaches its end.
  void EndMusic();

  std::unique_ptr<SoundSample> LoadSample(const std::string& path) override;
  std::unique_ptr<SoundSample> LoadSample(const unsigned char* data, size_t size) override;
  bool Play(SoundSample& sample) override;
  void Stop(SoundSample& sample) override;
  int PlayingInstances(const SoundSample& sample) override;
  void SetEffectsLevel(long level) override;
  std::unique_ptr<MusicStream> OpenMusic(const std::string& path) override;

 private:
  class Sample;
  class Stream;
  Stream* running_ = nullptr;
};

}  // namespace qm
