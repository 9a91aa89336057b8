/*
 * Checks how the settings in config.ini are read, defaulted, range-checked, logged and written
 * back, and how they reach the button maps and the mixer. The fixture tests put entries into a
 * temporary folder, mostly without CConfig so that bad values get in, and read them back through
 * it. The key tests hand a fake input to LoadKeyConfig and SaveKeyConfig and compare its two maps.
 * The last test runs a headless game instead, so the effects' volume has to be on disk before the
 * game is made.
 */
#include "game/config.h"

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/music.h"
#include "engine/sound.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/profile.h"
#include "tests/game/game_fixture.h"
#include "tests/game/temp_files.h"

namespace {

// The engine input's button maps as the key configuration sees them.
struct FakeInput {
  std::array<int, 8> active{};
  std::array<int, 8> configured{};
  FakeInput() {
    // No test expects -9, so a slot that loading leaves unset shows up in the comparison.
    active.fill(-9);
    configured.fill(-9);
  }
  void ResetButtonMap() {
    for (int i = 0; i < 8; ++i) active[i] = configured[i] = i;
  }
  // The button comes in counted from 4 but is stored from 0: 11 is kept as 7. GetKeySlot returns
  // the stored number, without the 4.
  void SetKeySlot(int k, int button) { configured[k] = button - 4; }
  int GetKeySlot(int k) { return configured[k]; }
  void ApplyKeySlots() { active = configured; }
};

constexpr std::array<int, 8> kIdentity = {0, 1, 2, 3, 4, 5, 6, 7};

class ConfigTest : public ::testing::Test {
 protected:
  // A failed ASSERT here leaves only this helper; the test that called it runs on.
  void SetEntry(const char* section, const char* key, int value) {
    ASSERT_TRUE(qm::WriteProfileInt(dir.path + "config.ini", section, key, value));
  }
  TempGameDir dir;
  // Initialised from dir.path, so it must stay declared after dir.
  CConfig config{dir.path};
};

TEST_F(ConfigTest, MissingEntriesReadAsTheirDefaults) {
  EXPECT_EQ(config.GetConfigInt("Volume", "Music"), 100);
  EXPECT_EQ(config.GetConfigInt("Volume", "Sound"), 100);
  EXPECT_EQ(config.GetConfigInt("Font", "Use"), 0);
  EXPECT_EQ(config.GetConfigInt("Screen", "Full"), 0);
  for (int k = 0; k < kConfigKeyCount; ++k)
    EXPECT_EQ(config.GetConfigInt("Key", kConfigKeyNames[k]), k) << kConfigKeyNames[k];
  EXPECT_FLOAT_EQ(config.MusicVolume(), 1.0f);
  EXPECT_FALSE(config.UseSystemFont());

  FakeInput input;
  LoadKeyConfig(config, input, true);
  EXPECT_EQ(input.active, kIdentity);
  EXPECT_EQ(input.configured, kIdentity);
}

// A value that is there but unusable falls back to its default, and the log names the
// file and the key, once however often it is read.
TEST_F(ConfigTest, ADamagedValueIsToldByItsKeyOnce) {
  const std::string path = dir.path + "config.ini";
  // An encoded value is its bytes in hex, lowest first, then a checksum: 40 is 2800000028. ZoomUp
  // would be 100, but its last byte is 65 where 64 belongs.
  WriteFileText(path, "[Volume]\r\nMusic=zz\r\nSound=" + qm::EncodeProfileInt(150) +
                          "\r\n[Key]\r\nMenu=" + qm::EncodeProfileInt(40) +
                          "\r\nZoomUp=6400000065\r\n[Screen]\r\nFull=1\r\n");
  qm::LogCapture log;
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(config.GetConfigInt("Volume", "Music"), 100);
    EXPECT_EQ(config.GetConfigInt("Volume", "Sound"), 100);
    // Full=1 is plain decimal, not the encoded form, so it counts as unreadable and gives 0.
    EXPECT_EQ(config.GetConfigInt("Screen", "Full"), 0);
    const std::array<int, kConfigKeyCount> slots = config.ReadKeySlots();
    EXPECT_EQ(slots[3], 3);  // "Menu"
    EXPECT_EQ(slots[1], 1);  // "ZoomUp", its checksum wrong
  }
  // The whole text is compared, so a repeated or extra line fails too. The order is that of the
  // reads above, with the keys by slot: ZoomUp (1) before Menu (3).
  EXPECT_EQ(log.Text(), path + ": [Volume] Music=zz cannot be read; its default is used\n" + path +
                            ": [Volume] Sound is 150, out of range; 100 is used\n" + path +
                            ": [Screen] Full=1 cannot be read; its default is used\n" + path +
                            ": [Key] ZoomUp=6400000065 cannot be read; its default is used\n" +
                            path + ": [Key] Menu is 40, out of range; 3 is used\n");
}

TEST_F(ConfigTest, ValuesOutOfRangeOrDamagedFallBack) {
  SetEntry("Volume", "Music", 250);
  SetEntry("Volume", "Sound", -5);
  SetEntry("Key", "Destruction", 32);
  SetEntry("Key", "ZoomUp", -1);
  SetEntry("Key", "ZoomOut", 31);
  SetEntry("Key", "Menu", 7);
  // A value whose checksum is wrong cannot be read, nor can a key found only in a
  // second section of a name: the first one is the section.
  WriteFileText(dir.path + "config.ini",
                ReadFileText(dir.path + "config.ini") +
                    "[Font]\r\nUse=0100000002\r\n[Key]\r\nDirectionChange=0200000002\r\n");
  // SetString stores the text as given; SetEntry would have written a matching checksum.
  qm::ProfileFile file;
  ASSERT_TRUE(file.Load(dir.path + "config.ini"));
  file.SetString("Key", "ModeChange", "0900000008");
  ASSERT_TRUE(file.Save(dir.path + "config.ini"));

  EXPECT_EQ(config.GetConfigInt("Volume", "Music"), 100);
  // A volume is clamped to the nearer bound, not defaulted: -5 gives 0, though the default is 100.
  EXPECT_EQ(config.GetConfigInt("Volume", "Sound"), 0);
  EXPECT_FLOAT_EQ(config.SoundVolume(), 0.0f);
  EXPECT_EQ(config.GetConfigInt("Font", "Use"), 0);
  // Keys go back to their own slot number instead: 32 gives 0 and -1 gives 1, while 31 is still in
  // range.
  const std::array<int, kConfigKeyCount> expected = {0, 1, 31, 7, 4, 5};
  EXPECT_EQ(config.ReadKeySlots(), expected);
}

TEST_F(ConfigTest, KeyAssignmentGoesIntoTheConfiguredMapAndOnlyWithApplyIntoForce) {
  SetEntry("Key", "Destruction", 3);
  SetEntry("Key", "Menu", 0);

  FakeInput play;
  LoadKeyConfig(config, play, true);
  // Joystick button 3 drives logical button 4, button 0 drives logical button 7.
  EXPECT_EQ(play.active[0], 3);
  EXPECT_EQ(play.active[3], 0);
  // Six keys are configured, so slots 6 and 7 keep what the reset gave them.
  EXPECT_EQ(play.active[6], 6);
  EXPECT_EQ(play.active[7], 7);

  FakeInput assignment;
  LoadKeyConfig(config, assignment, false);
  // Without apply the map in force is only reset, while the loaded keys wait in the configured
  // one.
  EXPECT_EQ(assignment.active, kIdentity);
  EXPECT_EQ(assignment.configured, play.configured);
}

TEST_F(ConfigTest, SavingWritesBackWhatWasLoaded) {
  SetEntry("Volume", "Music", 40);
  SetEntry("Key", "ZoomUp", 9);
  SetEntry("Key", "ModeChange", 2);
  FakeInput input;
  LoadKeyConfig(config, input, true);
  ASSERT_TRUE(SaveKeyConfig(config, input));
  // Keys already in the file are rewritten in place and missing ones appended; Music is left
  // alone. ZoomOut and ModeChange may both hold button 2.
  EXPECT_EQ(ReadFileText(dir.path + "config.ini"),
            "[Volume]\r\nMusic=2800000028\r\n"
            "[Key]\r\n"
            "ZoomUp=0900000009\r\n"
            "ModeChange=0200000002\r\n"
            "Destruction=0000000000\r\n"
            "ZoomOut=0200000002\r\n"
            "DirectionChange=0400000004\r\n"
            "Menu=0300000003\r\n");
}

TEST_F(ConfigTest, AFailedWriteKeepsTheOldFile) {
  SetEntry("Volume", "Music", 60);
  const std::string before = ReadFileText(dir.path + "config.ini");
  qm::LogCapture log;
  {
    FileSizeLimit limit(8);
    EXPECT_FALSE(config.SetConfigInt("Volume", "Sound", 30));
    FakeInput input;
    // Gives the slots valid numbers instead of -9, so the size limit is what makes the save fail.
    input.ResetButtonMap();
    EXPECT_FALSE(SaveKeyConfig(config, input));
  }
  EXPECT_EQ(ReadFileText(dir.path + "config.ini"), before);
  EXPECT_NE(log.Text().find("cannot write"), std::string::npos);
}

// The settings' volumes through the game object down to the real mixer (SDL_mixer
// under the dummy audio driver): the effects' at start-up, the music's when a stage
// applies it to the track that plays.
TEST(ConfigVolumes, TheSettingsReachTheRealMixer) {
  HeadlessGame h;
  USE_REAL_AUDIO(h);
  std::filesystem::create_directories(h.dir.path + "music");
  std::filesystem::copy_file(std::string(QM_SOUND_FIXTURES) + "/long.mp3",
                             h.dir.path + "music/BGM1.mp3");
  CConfig settings(h.dir.path);
  settings.SetConfigInt("Volume", "Music", 30);
  settings.SetConfigInt("Volume", "Sound", 50);
  CACTGame& g = h.Make();
  // Turns a level into the mixer's own scale: a gain of 1 gives MIX_MAX_VOLUME, half of that gives
  // half.
  auto mixerVolume = [](int32_t level) {
    return static_cast<int>(std::lround(qm::GainFromLevel(level) * MIX_MAX_VOLUME));
  };
  // A volume of -1 only queries, and channel -1 asks for the average over all channels.
  EXPECT_EQ(Mix_Volume(-1, -1), mixerVolume(CSoundPlayer::VolumeLevel(0.5f)));
  EXPECT_LT(Mix_Volume(-1, -1), MIX_MAX_VOLUME);

  g.PlayBGM(1);
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME) << "a track starts at full volume";
  g.ApplyMusicVolume();
  EXPECT_EQ(Mix_VolumeMusic(-1), mixerVolume(CMusic::VolumeLevel(0.3f)));
  EXPECT_GT(Mix_VolumeMusic(-1), 0);
  // Written through a separate CConfig while the game runs, so ApplyMusicVolume must read the
  // setting afresh.
  settings.SetConfigInt("Volume", "Music", 0);
  g.ApplyMusicVolume();
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  g.StopBGM();
}

}  // namespace
