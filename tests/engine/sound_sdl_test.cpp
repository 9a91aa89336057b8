// Effects and music through SDL_mixer under SDL's dummy audio driver, which mixes in
// real time without a sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "engine/music.h"
#include "engine/sound.h"
#include "platform/audio.h"
#include "platform/file.h"
#include "platform/log.h"

namespace {

const std::string kDir = QM_SOUND_FIXTURES;

bool CiRequiresEverything() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in.
// They have to expand in the test body itself to end the test.
#define REQUIRE_AUDIO()                                                 \
  do {                                                                  \
    if (qm::GetAudioDevice() == nullptr) {                              \
      if (CiRequiresEverything()) FAIL() << "no audio device under CI"; \
      GTEST_SKIP() << "no audio device";                                \
    }                                                                   \
  } while (0)

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits for the mixer's own thread; generous, since sanitizers slow it down.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    SleepMs(5);
  }
  return true;
}

// A package of two entries: the effect, and bytes that are no sound.
std::string MakePackage() {
  char templ[] = "/tmp/qm-sound-XXXXXX";
  std::string dir = std::string(mkdtemp(templ)) + "/";
  { std::ofstream(dir + "junk.bin") << std::string(100, 'U'); }
  CArchiveWriter writer;
  // The reader in the package test sets the same key before it opens the file.
  writer.SetKey(PackageKeySetting());
  EXPECT_TRUE(writer.AddFile("SE5.wav", kDir + "/effect.wav"));
  // The entry is present and can be found by name, so a failure to load it comes from its content
  // and not from the lookup.
  EXPECT_TRUE(writer.AddFile("SE6.wav", dir + "junk.bin"));
  EXPECT_TRUE(writer.Save(dir + "MainData.bin"));
  return dir + "MainData.bin";
}

TEST(SdlSound, PlaysOverlapOnFreeChannels) {
  REQUIRE_AUDIO();
  CSoundPlayer player(qm::GetAudioDevice());
  CSoundEffect effect(kDir + "/effect.wav", qm::GetAudioDevice());
  ASSERT_TRUE(effect.IsLoaded());
  qm::AudioDevice* device = qm::GetAudioDevice();
  player.Play(&effect);
  player.Play(&effect);
  EXPECT_EQ(device->PlayingInstances(*effect.GetSegment()), 2);
  // More plays than the mixer first had channels for: none cuts another short.
  for (int i = 0; i < 38; ++i) player.Play(&effect);
  EXPECT_EQ(device->PlayingInstances(*effect.GetSegment()), 40);
  player.Stop(&effect);
  EXPECT_FALSE(player.IsPlaying(&effect));
}

TEST(SdlSound, EffectsFromThePackageAndMissingFiles) {
  REQUIRE_AUDIO();
  qm::LogCapture log;
  CArchiveReader reader;
  reader.SetKey(PackageKeySetting());
  ASSERT_TRUE(reader.Open(MakePackage()));
  CSoundPlayer player(qm::GetAudioDevice());
  player.SetVolume(0.5f);
  CSoundEffect fromPackage("SE5.wav", &reader, qm::GetAudioDevice());
  ASSERT_TRUE(fromPackage.IsLoaded());
  player.Play(&fromPackage);
  EXPECT_TRUE(player.IsPlaying(&fromPackage));
  player.Stop(&fromPackage);
  CSoundEffect damaged("SE6.wav", &reader, qm::GetAudioDevice());
  EXPECT_FALSE(damaged.IsLoaded());

  CSoundEffect missing(kDir + "/nothing.wav", qm::GetAudioDevice());
  EXPECT_FALSE(missing.IsLoaded());
  player.Play(&missing);
  EXPECT_FALSE(player.IsPlaying(&missing));
  EXPECT_NE(log.Text().find("nothing.wav"), std::string::npos);
}

// A PCM wave file whose data chunk claims `claimed` bytes and holds `held`.
std::string Wave(uint32_t rate, uint16_t channels, uint32_t claimed, uint32_t held) {
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
  };
  const uint16_t bits = 8;
  std::string fmt = le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * channels, 4) +
                    le(channels, 2) + le(bits, 2);
  std::string body =
      "WAVEfmt " + le(16, 4) + fmt + "data" + le(claimed, 4) + std::string(held, '\x80');
  return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

// The mixer would take other kinds of sound for an effect; the game takes wave files
// only. (This mixer's VOC reader also keeps a copy of every file it reads.) Nor does it
// hand the mixer a wave whose header would have it allocate far more than the file
// holds, or convert a few bytes into many megabytes.
TEST(SdlSound, AnEffectIsAWaveFileOfBoundedCost) {
  REQUIRE_AUDIO();
  char templ[] = "/tmp/qm-sound-XXXXXX";
  const std::string dir = std::string(mkdtemp(templ)) + "/";
  // A VOC file: its header, one block of 8-bit samples at 8 kHz, the end mark.
  std::string voc = std::string("Creative Voice File\x1A\x1A\0\x0A\x01\x29\x11", 26);
  voc += std::string("\x01\x66\0\0\x83\0", 6) + std::string(100, '\x80') + '\0';
  std::ofstream(dir + "SE1.wav", std::ios::binary) << voc;
  qm::LogCapture log;
  for (const std::string& path : {dir + "SE1.wav", kDir + "/short.mp3"}) {
    CSoundEffect effect(path, qm::GetAudioDevice());
    EXPECT_FALSE(effect.IsLoaded()) << path;
    EXPECT_NE(log.Text().find("audio: " + path + " is not a wave file\n"), std::string::npos)
        << log.Text();
  }
  std::vector<unsigned char> bytes(voc.begin(), voc.end());
  EXPECT_EQ(qm::GetAudioDevice()->LoadSample(bytes.data(), bytes.size()), nullptr);
  struct Case {
    std::string bytes;
    const char* why;
  } const cases[] = {
      {Wave(8000, 1, 0x66000675u, 2000), "has a chunk that runs past the end of the file"},
      {Wave(1, 1, 200, 200), "would take"},
      {Wave(8000, 0, 200, 200), "has no sample rate or no channels"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir + "SE2.wav", std::ios::binary) << c.bytes;
    CSoundEffect effect(dir + "SE2.wav", qm::GetAudioDevice());
    EXPECT_FALSE(effect.IsLoaded()) << c.why;
    EXPECT_NE(log.Text().find("audio: " + dir + "SE2.wav " + c.why), std::string::npos)
        << log.Text();
  }
  std::ofstream(dir + "SE2.wav", std::ios::binary) << Wave(8000, 1, 200, 200);
  EXPECT_TRUE(CSoundEffect(dir + "SE2.wav", qm::GetAudioDevice()).IsLoaded())
      << "the same, well made";
  unlink((dir + "SE2.wav").c_str());
  CSoundEffect wave(kDir + "/effect.wav", qm::GetAudioDevice());
  EXPECT_TRUE(wave.IsLoaded());
  unlink((dir + "SE1.wav").c_str());
  rmdir(dir.c_str());
}

TEST(SdlMusic, AShortTrackStaysFinishedUntilPlayedAgain) {
  REQUIRE_AUDIO();
  CMusic music(qm::GetAudioDevice());
  ASSERT_TRUE(music.Open(kDir + "/short.mp3"));
  music.SetVolume(1);
  EXPECT_FALSE(music.IsFinished());
  music.Play();
  ASSERT_TRUE(WaitFor([&] { return music.IsFinished(); }));
  SleepMs(50);
  EXPECT_TRUE(music.IsFinished());
  music.SetPosition(0);
  EXPECT_TRUE(music.IsFinished());
  music.Play();
  EXPECT_FALSE(music.IsFinished());
  ASSERT_TRUE(WaitFor([&] { return music.IsFinished(); })) << "and it ends again";
}

TEST(SdlMusic, StopThenPlayStartsFromTheBeginning) {
  REQUIRE_AUDIO();
  CMusic music(qm::GetAudioDevice());
  ASSERT_TRUE(music.Open(kDir + "/long.mp3"));
  EXPECT_GT(music.GetStopPosition(), 3.5f);
  music.Play();
  ASSERT_TRUE(WaitFor([&] { return music.GetPosition() >= 0.5f; }));
  music.Stop();
  EXPECT_EQ(music.GetPosition(), 0.0f);
  EXPECT_FALSE(music.IsFinished()) << "a stop is not an end";
  music.Play();
  EXPECT_LT(music.GetPosition(), 0.4f);
  // Pausing holds the place.
  ASSERT_TRUE(WaitFor([&] { return music.GetPosition() >= 0.2f; }));
  music.Pause();
  float held = music.GetPosition();
  SleepMs(100);
  EXPECT_NEAR(music.GetPosition(), held, 0.05f);
  EXPECT_FALSE(music.IsFinished());
  music.SetPosition(2.0f);
  music.Play();
  EXPECT_GE(music.GetPosition(), 1.9f);
}

// The mixer's own readers of tags are unsafe: it reads a long ID3v2 text frame past the
// end of its buffer (megabytes here, beyond the stack), and can write an APE tag's item
// past its buffer. A leading ID3v2 tag is cut off before the mixer sees the track; a
// track with an APE tag is refused.
TEST(SdlMusic, TagsTheMixerCannotReadNeverReachIt) {
  REQUIRE_AUDIO();
  std::ifstream in(kDir + "/short.mp3", std::ios::binary);
  const std::string track((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(track.size(), 1024u);
  char templ[] = "/tmp/qm-music-XXXXXX";
  const std::string dir = std::string(mkdtemp(templ)) + "/";
  // ID3v2.3, 20 bytes of frames: a title frame that claims 4 MiB and holds ten bytes.
  const std::string tag = std::string("ID3\x03\0\0\0\0\0\x14TIT2\0\x40\0\0\0\0", 20) +
                          std::string(1, '\0') + "Quillmere";
  std::string ape = std::string("APETAGEX\xD0\x07\0\0\x20\0\0\0", 16) + std::string(16, '\0');
  struct Case {
    std::string bytes;
    bool opens;
    const char* said;
  } const cases[] = {
      {tag + track, true, nullptr},
      {tag + tag + track, true, nullptr},
      {tag, false, "holds a tag and no sound"},
      {track + ape, false, "holds an APE tag, which the mixer cannot read safely"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir + "BGM0.mp3", std::ios::binary) << c.bytes;
    qm::LogCapture log;
    CMusic music(qm::GetAudioDevice());
    EXPECT_EQ(music.Open(dir + "BGM0.mp3"), c.opens) << log.Text();
    if (c.said) {
      EXPECT_NE(log.Text().find("music: " + dir + "BGM0.mp3 " + c.said), std::string::npos)
          << log.Text();
    }
    if (!c.opens) continue;
    music.Play();
    EXPECT_TRUE(WaitFor([&] { return music.IsFinished(); })) << "it plays to its end";
  }
  unlink((dir + "BGM0.mp3").c_str());
  rmdir(dir.c_str());
}

TEST(SdlMusic, DamagedAndMissingTracksOpenNothing) {
  REQUIRE_AUDIO();
  qm::LogCapture log;
  CMusic music(qm::GetAudioDevice());
  EXPECT_FALSE(music.Open(kDir + "/missing.mp3"));
  EXPECT_TRUE(music.IsFinished());
  EXPECT_FALSE(music.Open(kDir + "/../CMakeFiles"));
  music.Play();
  EXPECT_TRUE(music.IsFinished());
}

}  // namespace
