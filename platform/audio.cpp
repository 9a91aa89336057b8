#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/log.h"
#include "platform/numbers.h"

namespace qm {

// Levels are hundredths of a decibel, so 2000 units are a factor of ten in amplitude: -2000 gives
// 0.1 and -600 about 0.5.
float GainFromLevel(long level) {
  if (level <= SilentLevel) return 0.0f;
  if (level >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, static_cast<double>(level) / 2000.0));
}

// perDecade is the number of level units for a factor of ten. With 2000, a fraction of 0.5 gives
// -602.06, returned as -602. The limits are tested before the cast, so the conversion to an
// integer stays in range.
int32_t LevelFromFraction(float fraction, float perDecade, int32_t floor) {
  // Written as a negation so that nan also lands on the floor, and the logarithm gets only
  // positive values.
  if (!(fraction > 0)) return floor;
  const float level = perDecade * std::log10(fraction);
  if (level < static_cast<float>(floor)) return floor;
  if (level > 0.0f) return 0;
  return static_cast<int32_t>(level);
}

namespace {

constexpr double kUnitsPerSecond = 10000000.0;
constexpr int kFirstChannels = 16;
constexpr int kMaxChannels = 256;

// Scales the gain to the mixer's 0 to 128: level -600 is a gain of about 0.501 and becomes 64.
int MixerVolume(long level) {
  return static_cast<int>(std::lround(GainFromLevel(level) * MIX_MAX_VOLUME));
}

// Units are 100 nanoseconds, so 1.5 seconds become 15000000. Negative values and nan give 0.
int64_t ToUnits(double seconds) {
  if (!(seconds > 0)) return 0;
  return TruncSaturating<int64_t>(seconds * kUnitsPerSecond);
}

// --- SDL_mixer ---

// The game's effects are a few seconds each; these are far over any of them.
constexpr size_t kMaxEffectFileBytes = size_t{16} << 20;
constexpr double kMaxEffectBytes = 32.0 * (1 << 20);  // decoded, at the device's format

// An hour of music at 128 kbit/s is under 60 MB.
constexpr size_t kMaxTrackFileBytes = size_t{64} << 20;

// The mixer reads a track's tags itself, and its readers of two kinds are unsafe: an
// ID3v2 text frame longer than its buffer is read past the buffer's end, and an APE tag
// item can be written past it. The game needs no tags: a leading ID3v2 tag is cut off
// (the mixer never sees it), and a file with an APE tag is refused. Empty when the
// track may be handed over; bytes may have lost their tag.
std::string TrackProblem(std::vector<unsigned char>& bytes) {
  if (bytes.size() > kMaxTrackFileBytes) return "is larger than a music track may be";
  // Every header the mixer would take for a tag's: "ID3", a version below 0xFF, and a
  // size of seven bits in each of its four bytes.
  auto id3v2 = [&bytes] {
    const unsigned char* p = bytes.data();
    return bytes.size() >= 10 && std::memcmp(p, "ID3", 3) == 0 && p[3] != 0xFF && p[4] != 0xFF &&
           (p[6] | p[7] | p[8] | p[9]) < 0x80;
  };
  while (id3v2()) {
    const unsigned char* p = bytes.data();
    size_t length = 10 + (size_t{p[6]} << 21 | size_t{p[7]} << 14 | size_t{p[8]} << 7 | p[9]);
    if (p[5] & 0x10) length += 10;                                 // a footer
    while (length < bytes.size() && bytes[length] == 0) ++length;  // padding
    if (length >= bytes.size()) return "holds a tag and no sound";
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
  }
  static const char kApe[] = "APETAGEX";
  if (std::search(bytes.begin(), bytes.end(), kApe, kApe + 8) != bytes.end())
    return "holds an APE tag, which the mixer cannot read safely";
  return "";
}

uint32_t Little32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Why an effect's bytes are refused before the mixer sees them; empty when they are not.
// Effects are wave files, as the game's have always been: SDL_mixer would take whatever
// else it can tell from the bytes (AIFF, VOC, Ogg, FLAC, MP3), none of them the game's,
// and its VOC reader keeps a copy of every file it reads. Of a wave file, the mixer
// allocates what a chunk's header claims before it reads it, and converts the samples
// to the device's rate and channels: a few kilobytes that claim gigabytes, or a rate of
// 1 Hz, would cost that much memory.
std::string WaveProblem(const unsigned char* p, size_t size, int deviceRate, int deviceChannels) {
  if (size > kMaxEffectFileBytes) return "is larger than a sound effect may be";
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return "is not a wave file";
  uint32_t rate = 0;
  uint32_t channels = 0;
  double dataBytes = 0;
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t length = Little32(p + at + 4);
    if (length > size - at - 8) return "has a chunk that runs past the end of the file";
    if (std::memcmp(p + at, "fmt ", 4) == 0 && length >= 16) {
      channels = p[at + 10] | uint32_t{p[at + 11]} << 8;
      rate = Little32(p + at + 12);
    }
    if (std::memcmp(p + at, "data", 4) == 0) dataBytes += length;
    at += 8 + size_t{length} + (length & 1);
  }
  if (rate == 0 || channels == 0) return "has no sample rate or no channels";
  // Four bytes out for each byte in at most (4-bit ADPCM to 16-bit samples), then
  // resampled and spread over the device's channels.
  const double decoded = dataBytes * 4.0 *
                         (std::max(deviceRate, 1) / static_cast<double>(rate) + 1.0) *
                         std::max(1.0, std::max(deviceChannels, 1) / static_cast<double>(channels));
  if (decoded > kMaxEffectBytes) {
    return "would take " + std::to_string(static_cast<uint64_t>(decoded)) +
           " bytes decoded, more than a sound effect may";
  }
  return "";
}

class MixSample : public SoundSample {
 public:
  explicit MixSample(Mix_Chunk* chunk) : Chunk(chunk) {}
  ~MixSample() override { Mix_FreeChunk(Chunk); }  // halts the channels playing it
  Mix_Chunk* Chunk;
};

class MixStream;
// Set by Start and nulled when that track stops, ends or is destroyed. A stream must compare
// itself with it before touching the mixer's music, or it would act on another stream's track.
MixStream* g_activeStream = nullptr;  // the one track SDL_mixer is playing

class MixStream : public MusicStream {
 public:
  // bytes: what the mixer reads the track from, for as long as it plays.
  MixStream(Mix_Music* music, std::vector<unsigned char> bytes, std::string path)
      : bytes_(std::move(bytes)), music_(music), path_(std::move(path)) {
    double d = Mix_MusicDuration(music_);
    duration_ = d > 0 ? d : 0;
  }
  ~MixStream() override {
    if (g_activeStream == this) {
      Mix_HaltMusic();
      g_activeStream = nullptr;
    }
    Mix_FreeMusic(music_);
  }

  void Run() override {
    // Without this, a track that has run out or been displaced would still count as Playing, and
    // Run would return without starting it.
    Refresh();
    if (mode_ == Mode::Playing) return;
    if (mode_ == Mode::Paused) {
      Mix_ResumeMusic();
      mode_ = Mode::Playing;
      return;
    }
    Start();
  }

  // A track that is not playing is started and paused at once, so that a later Run resumes from
  // the held position.
  void Pause() override {
    Refresh();
    if (mode_ == Mode::Paused) return;
    if (mode_ != Mode::Playing && !Start()) return;
    Mix_PauseMusic();
    mode_ = Mode::Paused;
  }

  void Stop() override {
    Refresh();
    if (mode_ == Mode::Playing || mode_ == Mode::Paused) {
      // Read before the halt, after which the mixer no longer has the position. The next Start
      // begins from here.
      held_ = CurrentSeconds();
      Mix_HaltMusic();
      g_activeStream = nullptr;
    }
    mode_ = Mode::Stopped;
  }

  bool HasEnded() override {
    Refresh();
    return mode_ == Mode::Ended;
  }

  int64_t GetPosition() override {
    Refresh();
    return ToUnits(mode_ == Mode::Playing || mode_ == Mode::Paused ? CurrentSeconds() : held_);
  }

  int64_t GetDuration() override { return ToUnits(duration_); }

  // An active track is moved at once, and offset_ follows only if the seek worked. Otherwise the
  // position is held for the next Start. The target is limited to the track's length.
  void SetPosition(int64_t units) override {
    Refresh();
    double seconds = std::clamp(static_cast<double>(units) / kUnitsPerSecond, 0.0, duration_);
    if (mode_ == Mode::Playing || mode_ == Mode::Paused) {
      if (Mix_SetMusicPosition(seconds) != 0) {
        LogLine("music: cannot seek in " + path_ + ": " + Mix_GetError());
        return;
      }
      offset_ = seconds;
    } else {
      held_ = seconds;
    }
  }

  void SetVolume(long level) override {
    level_ = std::clamp(level, SilentLevel, 0L);
    // The mixer has one music volume for whichever track is active. An idle stream only stores its
    // level, and Start applies it.
    if (g_activeStream == this) Mix_VolumeMusic(MixerVolume(level_));
  }
  long GetVolume() override { return level_; }

  // SDL_mixer pans only the whole mix, effects included, so the balance of a track
  // is kept for the game to read back but not heard.
  void SetBalance(long balance) override { balance_ = std::clamp(balance, -10000L, 10000L); }
  long GetBalance() override { return balance_; }

 private:
  enum class Mode { Stopped, Playing, Paused, Ended };

  // Plays from held_ and makes this stream the active one. The volume is set first, so that the
  // track does not begin at its predecessor's level.
  bool Start() {
    if (g_activeStream && g_activeStream != this) g_activeStream->TakenOver();
    Mix_VolumeMusic(MixerVolume(level_));
    // A fade-in of 0 milliseconds is no fade; this call is used because it accepts a start
    // position.
    if (Mix_FadeInMusicPos(music_, 0, 0, held_) != 0) {
      LogLine("music: cannot play " + path_ + ": " + Mix_GetError());
      mode_ = Mode::Stopped;
      return false;
    }
    g_activeStream = this;
    offset_ = held_;
    mode_ = Mode::Playing;
    return true;
  }

  // A displaced track loses its place: its next Start begins at 0, unlike after Stop, which holds
  // the position.
  void TakenOver() {
    held_ = 0;
    mode_ = Mode::Stopped;
  }

  // Notices a natural end, which SDL_mixer reports only as no longer playing.
  void Refresh() {
    if (mode_ != Mode::Playing && mode_ != Mode::Paused) return;
    if (g_activeStream != this) {
      TakenOver();
    } else if (!Mix_PlayingMusic()) {
      g_activeStream = nullptr;
      // GetPosition then reports the full length after the end.
      held_ = duration_;
      mode_ = Mode::Ended;
    }
  }

  double CurrentSeconds() {
    double p = Mix_GetMusicPosition(music_);
    if (p < 0) p = offset_;  // a decoder that cannot tell: where it was last put
    // With an unknown length p serves as its own upper limit; a limit of 0 would pin every
    // position to the start.
    return std::clamp(p, 0.0, duration_ > 0 ? duration_ : p);
  }

  std::vector<unsigned char> bytes_;
  Mix_Music* music_;
  std::string path_;
  double duration_ = 0;
  double held_ = 0;  // seconds, while stopped or ended
  // Seconds at which playback last started or to which it last moved; CurrentSeconds falls back on
  // it.
  double offset_ = 0;
  long level_ = 0;
  long balance_ = 0;
  Mode mode_ = Mode::Stopped;
};

class MixDevice : public AudioDevice {
 public:
  // A missing MP3 decoder is only logged, since effects can do without it. If the device cannot be
  // opened, the earlier steps are undone here and open_ stays false, so the destructor has nothing
  // to release.
  MixDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      LogLine(std::string("audio: no sound device: ") + SDL_GetError());
      return;
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0)
      LogLine(std::string("audio: no MP3 decoder, music stays silent: ") + Mix_GetError());
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      LogLine(std::string("audio: cannot open the sound device: ") + Mix_GetError());
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    channels_ = Mix_AllocateChannels(kFirstChannels);
    open_ = true;
  }
  ~MixDevice() override {
    // At exit; SDL may have been shut down as a whole already.
    if (!open_ || SDL_WasInit(SDL_INIT_AUDIO) == 0) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool IsOpen() const { return open_; }

  std::unique_ptr<SoundSample> LoadSample(const std::string& path) override {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes, kMaxEffectFileBytes + 1)) {
      LogLine("audio: cannot load " + path + ": " + std::strerror(errno));
      return nullptr;
    }
    return LoadWave(bytes.data(), bytes.size(), path);
  }

  std::unique_ptr<SoundSample> LoadSample(const unsigned char* data, size_t size) override {
    if (data == nullptr || size == 0) return nullptr;
    return LoadWave(data, size, "a sound from memory");
  }

  bool Play(SoundSample& sample) override {
    Mix_Chunk* chunk = static_cast<MixSample&>(sample).Chunk;
    // Repeats counts the extra rounds: 2 plays the sound three times, and a negative value plays
    // it once.
    int loops = std::max(sample.Repeats, 0);
    int channel = Mix_PlayChannel(-1, chunk, loops);
    // Every channel busy: add channels rather than cut a sound short.
    while (channel < 0 && channels_ < kMaxChannels && Busy() == channels_) {
      // Doubles from 16 up to 256. A failure while some channel is idle has another cause, so the
      // loop condition does not let it add channels.
      channels_ = Mix_AllocateChannels(std::min(channels_ * 2, kMaxChannels));
      // Added channels start at full volume, so the effects level is applied again to all.
      Mix_Volume(-1, MixerVolume(effectsLevel_));
      channel = Mix_PlayChannel(-1, chunk, loops);
    }
    return channel >= 0;
  }

  // One sample may sound on several channels, and all of them are halted. Mix_Playing is asked
  // first because Mix_GetChunk also returns the last chunk of a channel that has finished.
  void Stop(SoundSample& sample) override {
    Mix_Chunk* chunk = static_cast<MixSample&>(sample).Chunk;
    for (int c = 0; c < channels_; ++c)
      if (Mix_Playing(c) && Mix_GetChunk(c) == chunk) Mix_HaltChannel(c);
  }

  int PlayingInstances(const SoundSample& sample) override {
    Mix_Chunk* chunk = static_cast<const MixSample&>(sample).Chunk;
    int n = 0;
    for (int c = 0; c < channels_; ++c)
      if (Mix_Playing(c) && Mix_GetChunk(c) == chunk) ++n;
    return n;
  }

  void SetEffectsLevel(long level) override {
    // Kept as well as applied, because Play needs it for channels added later.
    effectsLevel_ = std::clamp(level, SilentLevel, 0L);
    Mix_Volume(-1, MixerVolume(effectsLevel_));
  }

  std::unique_ptr<MusicStream> OpenMusic(const std::string& path) override {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes, kMaxTrackFileBytes + 1)) {
      LogLine("music: cannot open " + path + ": " + std::strerror(errno));
      return nullptr;
    }
    const std::string problem = TrackProblem(bytes);
    if (!problem.empty()) {
      LogLine("music: " + path + " " + problem);
      return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // As the mixer would take the file itself: an MP3 by its name, else by its bytes.
    const bool mp3 =
        path.size() >= 4 && SDL_strcasecmp(path.c_str() + path.size() - 4, ".mp3") == 0;
    Mix_Music* music = rw ? Mix_LoadMUSType_RW(rw, mp3 ? MUS_MP3 : MUS_NONE, 1) : nullptr;
    if (music == nullptr) {
      LogLine("music: cannot open " + path + ": " + Mix_GetError());
      return nullptr;
    }
    return std::make_unique<MixStream>(music, std::move(bytes), path);
  }

 private:
  std::unique_ptr<SoundSample> LoadWave(const unsigned char* data, size_t size,
                                        const std::string& what) {
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    const std::string problem = WaveProblem(data, size, rate, channels);
    if (!problem.empty()) {
      LogLine("audio: " + what + " " + problem);
      return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (chunk == nullptr) {
      LogLine("audio: cannot load " + what + ": " + Mix_GetError());
      return nullptr;
    }
    return std::make_unique<MixSample>(chunk);
  }

  int Busy() const {
    int n = 0;
    for (int c = 0; c < channels_; ++c) n += Mix_Playing(c) ? 1 : 0;
    return n;
  }

  bool open_ = false;
  int channels_ = 0;
  long effectsLevel_ = 0;
};

}  // namespace

AudioDevice* GetAudioDevice(FakeAudio* fake) {
  if (fake != nullptr) return fake->Open ? fake : nullptr;
  static MixDevice device;
  return device.IsOpen() ? &device : nullptr;
}

// --- fake ---

class FakeAudio::Sample : public SoundSample {
 public:
  explicit Sample(std::string name) : Name(std::move(name)) {}
  std::string Name;
  // Plays since the last Stop; a fake sound does not end by itself.
  int Instances = 0;
};

class FakeAudio::Stream : public MusicStream {
 public:
  Stream(FakeAudio* owner, int64_t duration) : owner_(owner), duration_(duration) {}
  ~Stream() override {
    // Otherwise EndMusic would reach a destroyed stream.
    if (owner_->running_ == this) owner_->running_ = nullptr;
  }
  void Run() override {
    owner_->Events.push_back("music-run");
    // As with the real device, one track runs at a time. The displaced one is stopped without an
    // event of its own, and its position stays.
    if (owner_->running_ && owner_->running_ != this) owner_->running_->mode_ = Mode::Stopped;
    owner_->running_ = this;
    mode_ = Mode::Playing;
  }
  void Pause() override {
    owner_->Events.push_back("music-pause");
    // running_ is kept, but End ignores a paused stream, so EndMusic has no effect on it.
    mode_ = Mode::Paused;
  }
  void Stop() override {
    owner_->Events.push_back("music-stop");
    if (owner_->running_ == this) owner_->running_ = nullptr;
    mode_ = Mode::Stopped;
  }
  bool HasEnded() override { return mode_ == Mode::Ended; }
  int64_t GetPosition() override { return position_; }
  int64_t GetDuration() override { return duration_; }
  void SetPosition(int64_t units) override {
    // No time passes in the fake: the position changes only here and in End. The event carries the
    // limited value, not the requested one.
    position_ = std::clamp<int64_t>(units, 0, duration_);
    owner_->Events.push_back("music-position " + std::to_string(position_));
  }
  void SetVolume(long level) override {
    level_ = level;
    owner_->Events.push_back("music-volume " + std::to_string(level));
  }
  long GetVolume() override { return level_; }
  void SetBalance(long balance) override {
    balance_ = balance;
    owner_->Events.push_back("music-balance " + std::to_string(balance));
  }
  long GetBalance() override { return balance_; }

  void End() {
    if (mode_ != Mode::Playing) return;
    position_ = duration_;
    mode_ = Mode::Ended;
  }

 private:
  enum class Mode { Stopped, Playing, Paused, Ended };
  FakeAudio* owner_;
  int64_t duration_;
  int64_t position_ = 0;
  long level_ = 0;
  long balance_ = 0;
  Mode mode_ = Mode::Stopped;
};

std::vector<std::string> FakeAudio::Played() const {
  std::vector<std::string> names;
  // Only entries that begin with "play " count, and the five characters are cut off: "play
  // door.wav" gives "door.wav".
  for (const std::string& e : Events)
    if (e.rfind("play ", 0) == 0) names.push_back(e.substr(5));
  return names;
}

void FakeAudio::EndMusic() {
  if (running_) running_->End();
}

std::unique_ptr<SoundSample> FakeAudio::LoadSample(const std::string& path) {
  std::vector<unsigned char> bytes;
  // The file must exist and hold something, so a missing sound shows up in tests; its contents are
  // not decoded.
  if (!ReadWholeFile(path, bytes) || bytes.empty()) return nullptr;
  return std::make_unique<Sample>(path);
}

std::unique_ptr<SoundSample> FakeAudio::LoadSample(const unsigned char* data, size_t size) {
  if (data == nullptr || size == 0) return nullptr;
  return std::make_unique<Sample>("memory");
}

bool FakeAudio::Play(SoundSample& sample) {
  Sample& s = static_cast<Sample&>(sample);
  ++s.Instances;
  Events.push_back("play " + s.Name);
  return true;
}

void FakeAudio::Stop(SoundSample& sample) {
  Sample& s = static_cast<Sample&>(sample);
  s.Instances = 0;
  Events.push_back("stop " + s.Name);
}

int FakeAudio::PlayingInstances(const SoundSample& sample) {
  return static_cast<const Sample&>(sample).Instances;
}

void FakeAudio::SetEffectsLevel(long level) {
  EffectsLevel = level;
  Events.push_back("effects-level " + std::to_string(level));
}

std::unique_ptr<MusicStream> FakeAudio::OpenMusic(const std::string& path) {
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, bytes) || bytes.empty()) return nullptr;
  Events.push_back("music-open " + path);
  // Every fake track lasts MusicSeconds, whatever its file holds.
  return std::make_unique<Stream>(this, ToUnits(MusicSeconds));
}

}  // namespace qm
