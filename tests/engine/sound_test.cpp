// Sound effects and music against the recording fake: levels, silence on bad input,
// and the music player's finished state.
#include "engine/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>

#include "engine/music.h"
#include "platform/audio.h"
#include "platform/log.h"

namespace {

// The fake records an effect loaded from disk under its path, so this string also serves as the
// expected entry in Played().
const std::string kEffect = std::string(QM_SOUND_FIXTURES) + "/effect.wav";
const std::string kTrack = std::string(QM_SOUND_FIXTURES) + "/short.mp3";
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A data package holding the effect fixture as "SE1.wav".
std::string MakePackage() {
  // mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
  // string literal.
  char templ[] = "/tmp/qm-sound-XXXXXX";
  std::string path = std::string(mkdtemp(templ)) + "/MainData.bin";
  CArchiveWriter writer;
  writer.SetKey(PackageKeySetting());
  EXPECT_TRUE(writer.AddFile("SE1.wav", kEffect));
  EXPECT_TRUE(writer.Save(path));
  return path;
}

class FakeSoundTest : public ::testing::Test {
 protected:
  // The fake, or null once it is not Open: what a game would be given.
  qm::AudioDevice* Device() { return qm::GetAudioDevice(&audio); }
  // Built anew for each test, so events, levels and the Open flag do not carry over from one test
  // to the next.
  qm::FakeAudio audio;
  qm::LogCapture log;
};

// The level is 2000 * log10(v): 0.5 gives -602 and 0.01 gives -4000. It is held between -9600 and
// 0, so 1e-6, which would come to -12000, ends at the floor. NaN counts as silence and infinity as
// full volume.
TEST(SoundLevels, EffectVolumeInHundredthsOfADecibel) {
  struct Case {
    float v;
    int32_t level;
  } cases[] = {{0, -9600},  {1, 0},        {2, 0},    {0.1f, -2000},  {0.5f, -602},
               {-1, -9600}, {kNaN, -9600}, {kInf, 0}, {1e-6f, -9600}, {0.01f, -4000}};
  for (const Case& c : cases) EXPECT_EQ(CSoundPlayer::VolumeLevel(c.v), c.level) << c.v;
}

// Music follows a steeper curve than effects, 5000 * log10(v): 0.5 gives -1505 and 0.1 gives
// -5000. The floor is -10000, which 1e-3 reaches because the formula would give -15000.
TEST(SoundLevels, MusicVolumeAndBalance) {
  struct Case {
    float v;
    int32_t level;
  } volumes[] = {{1, 0},      {0.5f, -1505},   {0.1f, -5000},
                 {0, -10000}, {1e-3f, -10000}, {1e-9f, -10000}};
  for (const Case& c : volumes) EXPECT_EQ(CMusic::VolumeLevel(c.v), c.level) << c.v;
  // Balance is scaled by 10000 and clamped at both ends, so 2 becomes 10000 and -3 becomes -10000.
  // NaN falls back to the centre.
  Case balances[] = {{0, 0}, {2, 10000}, {-0.5f, -5000}, {-3, -10000}, {kNaN, 0}, {1e30f, 10000}};
  for (const Case& c : balances) EXPECT_EQ(CMusic::BalanceLevel(c.v), c.level) << c.v;
  // A position is counted in ten-millionths of a second: 1.5 s is 15000000. Negative times and NaN
  // become the start, and infinity saturates, since converting a float that does not fit into an
  // integer is undefined.
  struct Pos {
    float s;
    int64_t units;
  } positions[] = {{1.5f, 15000000}, {0, 0}, {-2, 0}, {kNaN, 0}, {kInf, INT64_MAX}};
  for (const Pos& p : positions) EXPECT_EQ(CMusic::PositionUnits(p.s), p.units) << p.s;
}

// The inverse step, 10^(level / 2000): -2000 gives 0.1 and -602 about 0.5. At -10000 and below the
// gain is exactly zero, not the 0.00001 the formula would leave, and levels above 0 do not
// amplify.
TEST(SoundLevels, GainFromLevel) {
  EXPECT_FLOAT_EQ(qm::GainFromLevel(0), 1.0f);
  EXPECT_NEAR(qm::GainFromLevel(-2000), 0.1f, 1e-6);
  EXPECT_NEAR(qm::GainFromLevel(-602), 0.5f, 1e-3);
  EXPECT_EQ(qm::GainFromLevel(-10000), 0.0f);
  EXPECT_EQ(qm::GainFromLevel(-20000), 0.0f);
  EXPECT_EQ(qm::GainFromLevel(500), 1.0f);
}

TEST_F(FakeSoundTest, EffectsOverlapAndMissingOnesStaySilent) {
  CSoundPlayer player(Device(), false, 1);
  CSoundEffect effect(kEffect, Device());
  CSoundEffect missing("/no/such/folder\\sound\\SE99.wav", Device());
  ASSERT_TRUE(effect.IsLoaded());
  EXPECT_FALSE(missing.IsLoaded());
  player.Download(&effect);
  player.Play(&effect);
  player.Play(&effect);
  player.Play(&missing);
  player.Play(nullptr);
  // Two entries for four calls: the second play of the same effect is a sound of its own, while
  // the unloaded effect and the null pointer leave no trace.
  EXPECT_EQ(audio.Played(), (std::vector<std::string>{kEffect, kEffect}));
  EXPECT_TRUE(player.IsPlaying(&effect));
  EXPECT_FALSE(player.IsPlaying(&missing));
  player.Stop(&effect);
  EXPECT_FALSE(player.IsPlaying(&effect));
  player.SetVolume(0.5f);
  EXPECT_EQ(audio.EffectsLevel, -602);
  // NaN comes after a valid 0.5, so the check tells a fall to silence from a value that was
  // ignored.
  player.SetVolume(kNaN);
  EXPECT_EQ(audio.EffectsLevel, -9600);
}

TEST_F(FakeSoundTest, GamePathsAreMapped) {
  std::string folder = std::string(QM_SOUND_FIXTURES);
  // The fixture is effect.wav in lower case; both the backslash and the letter case have to be
  // resolved to find it.
  CSoundEffect effect(folder + "\\EFFECT.WAV", Device());
  EXPECT_TRUE(effect.IsLoaded());
}

TEST_F(FakeSoundTest, PackageEffectsComeFromTheirEntryOnly) {
  auto reader = std::make_unique<CArchiveReader>();
  reader->SetKey(PackageKeySetting());
  ASSERT_TRUE(reader->Open(MakePackage()));
  CSoundPlayer player(Device());
  CSoundEffect fromPackage("SE1.wav", reader.get(), Device());
  reader.reset();  // the game closes the package once its resources are loaded
  ASSERT_TRUE(fromPackage.IsLoaded());
  player.Play(&fromPackage);
  // The fake's name for a sample that was loaded from bytes and not from a path.
  EXPECT_EQ(audio.Played(), std::vector<std::string>{"memory"});
  // A name the package lacks is silent even though such a file is on the disk.
  CArchiveReader empty;
  // The reader was never opened and so has no entries, yet kEffect is a valid path; loading it
  // here would mean a fall-back to the disk.
  CSoundEffect absent(kEffect, &empty, Device());
  EXPECT_FALSE(absent.IsLoaded());
  // No reader: the file.
  CSoundEffect file(kEffect, nullptr, Device());
  EXPECT_TRUE(file.IsLoaded());
}

TEST_F(FakeSoundTest, EffectsAndPlayersKeepToTheDeviceTheyAreGiven) {
  qm::FakeAudio other;
  CSoundPlayer player(Device());
  CSoundPlayer otherPlayer(&other);
  CSoundEffect effect(kEffect, Device());
  // Spelled differently from kEffect, which is why the check on this device counts its plays and
  // does not compare the path.
  CSoundEffect otherEffect(std::string(QM_SOUND_FIXTURES) + "\\EFFECT.WAV", &other);
  player.Play(&effect);
  otherPlayer.Play(&otherEffect);
  otherPlayer.SetVolume(0.5f);
  EXPECT_EQ(audio.Played(), std::vector<std::string>{kEffect});
  EXPECT_EQ(other.Played().size(), 1u);
  // The volume set on the other player must not reach this device.
  EXPECT_EQ(audio.EffectsLevel, 0);
  EXPECT_EQ(other.EffectsLevel, -602);
}

TEST_F(FakeSoundTest, WithoutASoundDeviceEverythingIsSilent) {
  // Must come before the calls to Device(), which give null once the fake is not open.
  audio.Open = false;
  CSoundPlayer player(Device());
  CSoundEffect effect(kEffect, Device());
  EXPECT_FALSE(effect.IsLoaded());
  player.Play(&effect);
  player.SetVolume(1);
  CMusic music(Device());
  EXPECT_FALSE(music.Open(kTrack));
  EXPECT_TRUE(music.IsFinished());
  // Not even a failed attempt may reach the fake.
  EXPECT_TRUE(audio.Events.empty());
}

TEST_F(FakeSoundTest, MusicWithNothingOpen) {
  CMusic music(Device());
  EXPECT_TRUE(music.IsFinished());
  music.Play();
  music.Stop();
  music.SetVolume(0.3f);
  music.SetPosition(0);
  EXPECT_FLOAT_EQ(music.GetVolume(), 1.0f) << "nothing kept without a track";
  EXPECT_EQ(music.GetPosition(), 0.0f);
  EXPECT_TRUE(audio.Events.empty());
  EXPECT_FALSE(music.Open("/no/such/track.mp3"));
  EXPECT_TRUE(music.IsFinished());
}

TEST_F(FakeSoundTest, MusicFinishesOnlyAtItsEnd) {
  CMusic music(Device());
  ASSERT_TRUE(music.Open(kTrack));
  // Opening centres the balance at once but does not start playback.
  EXPECT_EQ(audio.Events, (std::vector<std::string>{"music-open " + kTrack, "music-balance 0"}));
  EXPECT_FALSE(music.IsFinished()) << "open and stopped";
  music.Play();
  EXPECT_FALSE(music.IsFinished());
  music.Pause();
  EXPECT_FALSE(music.IsFinished());
  music.Play();
  // Ends the track by hand, so the test does not have to wait for playback.
  audio.EndMusic();
  EXPECT_TRUE(music.IsFinished());
  EXPECT_TRUE(music.IsFinished()) << "stays finished";
  // The game's loop: rewind and play again.
  music.SetPosition(0);
  EXPECT_TRUE(music.IsFinished()) << "until it is played";
  music.Play();
  EXPECT_FALSE(music.IsFinished());
  // A stop rewinds and is no end.
  audio.Events.clear();
  music.Stop();
  // The order counts: the track is stopped first and then rewound.
  EXPECT_EQ(audio.Events, (std::vector<std::string>{"music-stop", "music-position 0"}));
  EXPECT_FALSE(music.IsFinished());
}

TEST_F(FakeSoundTest, MusicVolumeBalanceAndPosition) {
  CMusic music(Device());
  ASSERT_TRUE(music.Open(kTrack));
  // Drops the events of the opening, so that back() below is the result of the call just made.
  audio.Events.clear();
  struct Case {
    float v, kept;
    int32_t level;
  } cases[] = {
      {0, 0, -10000}, {1.5f, 1, 0}, {-0.2f, 0, -10000}, {0.5f, 0.5f, -1505}, {kNaN, 0, -10000}};
  // The volume is clamped to 0..1 before it is kept, so the getter reports 1 after 1.5 and 0 after
  // -0.2 or NaN, and the level is worked out from the kept value.
  for (const Case& c : cases) {
    music.SetVolume(c.v);
    EXPECT_EQ(music.GetVolume(), c.kept) << c.v;
    EXPECT_EQ(audio.Events.back(), "music-volume " + std::to_string(c.level)) << c.v;
  }
  music.SetBalance(2);
  EXPECT_EQ(audio.Events.back(), "music-balance 10000");
  EXPECT_FLOAT_EQ(music.GetBalance(), 1.0f);
  music.SetBalance(-0.5f);
  EXPECT_EQ(audio.Events.back(), "music-balance -5000");
  music.SetPosition(1.5f);
  EXPECT_EQ(audio.Events.back(), "music-position 15000000");
  EXPECT_FLOAT_EQ(music.GetPosition(), 1.5f);
  // Seek moves relative to the current position: 1.5 + 0.5 = 2.0.
  music.Seek(0.5f);
  EXPECT_FLOAT_EQ(music.GetPosition(), 2.0f);
  EXPECT_FLOAT_EQ(music.GetStopPosition(), 10.0f);
  // Opening another track closes the first and starts it centred at full level.
  ASSERT_TRUE(music.Open(kTrack));
  EXPECT_FALSE(music.IsFinished());
}

}  // namespace
