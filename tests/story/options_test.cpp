// The title's options screen (volumes written to config.ini at every step) and its
// key-assignment screen (the "Key" entries, written only on request).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/log.h"
#include "platform/profile.h"
#include "story/stage_title.h"
#include "tests/story/story_fixture.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

void Down(StoryGame& s, int n) {
  for (int i = 0; i < n; ++i) s.Tap(KEY_DOWN);
}

CStageTitle& OpenOptions(StoryGame& s) {
  s.Make();
  s.Enter(s.G().FirstTitle);
  CStageTitle& title = *s.Current<CStageTitle>();
  s.Ticks(9);
  Down(s, 1);  // continue and resume are disabled: on to "オプション"
  s.Tick({KEY_Z});
  // The new menu takes the cursor keys from its fifth update.
  s.Ticks(5);
  return title;
}

CStageTitle& OpenKeys(StoryGame& s) {
  CStageTitle& title = OpenOptions(s);
  Down(s, 2);
  s.Tick({KEY_Z});
  s.Ticks(5);
  return title;
}

int Config(StoryGame& s, const char* section, const char* key) {
  int32_t value = -999;
  qm::ReadProfileInt(s.h.dir.path + "config.ini", section, key, value);
  return value;
}

std::string VolumeFile(int music, int sound) {
  return "[Volume]\r\nMusic=" + qm::EncodeProfileInt(music) +
         "\r\nSound=" + qm::EncodeProfileInt(sound) + "\r\n";
}

TEST(Options, TakeTheTitleMenusPlaceWithBothVolumesAndGiveItBack) {
  StoryGame s;
  CStageTitle& title = OpenOptions(s);
  EXPECT_EQ(title.TitleMenu, nullptr);
  ASSERT_NE(title.OptionMenu, nullptr);
  ASSERT_NE(title.MusicText, nullptr);
  ASSERT_NE(title.SoundText, nullptr);
  // No config.ini: both at 100, three digits and the percent sign.
  EXPECT_EQ(title.MusicText->GlyphCount(), 4);
  EXPECT_EQ(title.MusicText->Pos.x, 420.0f);
  EXPECT_EQ(title.SoundText->Pos.y, 292.0f);

  Down(s, 3);
  s.Tick({KEY_Z});  // "終了"
  EXPECT_EQ(title.OptionMenu, nullptr);
  EXPECT_EQ(title.MusicText, nullptr);
  EXPECT_EQ(title.SoundText, nullptr);
  ASSERT_NE(title.TitleMenu, nullptr);
}

TEST(Options, FormatPercentWritesOnlyTheDigitsItNeeds) {
  EXPECT_EQ(CStageTitle::FormatPercent(100), "1_0_0_%_");
  EXPECT_EQ(CStageTitle::FormatPercent(50), "5_0_%_");
  EXPECT_EQ(CStageTitle::FormatPercent(5), "5_%_");
  EXPECT_EQ(CStageTitle::FormatPercent(0), "0_%_");
}

TEST(Options, MusicVolumeStepsByTenWithinZeroToHundredWrittenAtEveryStep) {
  struct Case {
    int start;
    std::vector<int> keys;    // the buttons of one step, pressed together
    std::vector<int> values;  // in config.ini after each step
  } cases[] = {
      {55, {KEY_RIGHT}, {65, 75, 85, 95, 100}},
      {55, {KEY_LEFT}, {45, 35, 25, 15, 5, 0}},
      {100, {KEY_RIGHT}, {100}},
      {0, {KEY_LEFT}, {0}},
      {40, {KEY_RIGHT, KEY_LEFT}, {40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    StoryGame s;
    s.h.Write("config.ini", VolumeFile(c.start, 80));
    CStageTitle& title = OpenOptions(s);
    for (int expected : c.values) {
      // Blanks around the value read the same; a rewrite drops them.
      s.h.Write("config.ini",
                "[Volume]\r\nMusic= " + qm::EncodeProfileInt(Config(s, "Volume", "Music")) +
                    " \r\nSound=" + qm::EncodeProfileInt(80) + "\r\n");
      s.ClearSounds();
      if (c.keys.size() == 1) {
        s.Tick({c.keys[0]});
      } else {
        s.Tick({c.keys[0], c.keys[1]});
      }
      s.Ticks(2);
      EXPECT_EQ(s.ConfigFile(), VolumeFile(expected, 80));
      EXPECT_EQ(s.Plays(6), 1);
      EXPECT_EQ(s.Plays(1), 0);
      ASSERT_NE(title.MusicText, nullptr);
      EXPECT_EQ(title.MusicText->GlyphCount(), expected == 100 ? 4 : expected >= 10 ? 3 : 2);
      EXPECT_EQ(title.MusicText->Pos.x, 420.0f);
    }
  }
}

TEST(Options, AFailedWriteIsToldAndKeepsTheVolumeThePlayerChose) {
  StoryGame s;
  s.h.glyphs.NoFont = false;
  s.h.Write("config.ini", VolumeFile(70, 70));
  CStageTitle& title = OpenOptions(s);
  // "config.ini" can no longer be replaced, not even by root: its name is a folder.
  std::filesystem::remove(s.h.dir.path + "config.ini");
  std::filesystem::create_directories(s.h.dir.path + "config.ini");
  qm::LogCapture log;
  std::vector<int> shown;
  for (int step = 0; step < 3; ++step) {
    s.MarkGlyphs();
    s.Tick({KEY_LEFT});
    ASSERT_TRUE(title.Notice.Shown());
    EXPECT_EQ(s.DrawnTexts(), (std::vector<std::string>{std::to_string(60 - 10 * step) + "%",
                                                        "設定を保存できませんでした"}));
    // The button that ends the notice is spent on it: no further step.
    s.Ticks(2);
    s.Tap(KEY_LEFT);
    EXPECT_FALSE(title.Notice.Shown());
    shown.push_back(title.ShownVolume[0]);
    ASSERT_NE(title.MusicText, nullptr);
    EXPECT_EQ(title.MusicText->GlyphCount(), 3);
  }
  EXPECT_EQ(shown, (std::vector<int>{60, 50, 40}));
  EXPECT_NE(log.Text().find("the music volume 40 is not saved"), std::string::npos) << log.Text();
  EXPECT_TRUE(std::filesystem::is_directory(s.h.dir.path + "config.ini"));
  // The options menu still answers: down to the sound row and a step there.
  s.Tap(KEY_DOWN);
  EXPECT_EQ(title.OptionMenu->GetCursor(), 1);
}

// A config.ini the player made read-only stays as it is, and the player is told; one
// kept private or reached through a link is written and stays so.
TEST(Options, TheVolumeWriteKeepsWhatThePlayerSetUp) {
  const struct {
    const char* what;
    mode_t mode;
    bool link;
    bool written;
  } cases[] = {
      {"read-only", 0444, false, false},
      {"private", 0600, false, true},
      {"a link", 0640, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoryGame s;
    const std::string file = s.h.dir.path + (c.link ? "settings/mine.ini" : "config.ini");
    s.h.Write(c.link ? "settings/mine.ini" : "config.ini", VolumeFile(70, 70));
    if (c.link) {
      ASSERT_EQ(symlink("settings/mine.ini", (s.h.dir.path + "config.ini").c_str()), 0);
    }
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    CStageTitle& title = OpenOptions(s);
    s.Tick({KEY_LEFT});
    EXPECT_EQ(title.Notice.Shown(), !c.written);
    EXPECT_EQ(title.ShownVolume[0], 60);
    EXPECT_EQ(ReadFileText(file), VolumeFile(c.written ? 60 : 70, 70));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(std::filesystem::is_symlink(s.h.dir.path + "config.ini"), c.link);
  }
}

TEST(Options, SoundVolumeStepPlaysTheSampleAtTheNewVolume) {
  StoryGame s;
  s.h.Write("config.ini", VolumeFile(70, 70));
  CStageTitle& title = OpenOptions(s);
  Down(s, 1);
  s.ClearSounds();
  s.Tick({KEY_LEFT});
  EXPECT_EQ(s.ConfigFile(), VolumeFile(70, 60));
  EXPECT_EQ(s.Plays(6), 1);
  EXPECT_EQ(s.Plays(1), 1);
  // The level is set before the sample plays.
  auto& events = s.h.audio.Events;
  auto level = std::find_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("effects-level", 0) == 0; });
  auto sample = std::find_if(events.begin(), events.end(), [](const std::string& e) {
    return e.find("SE1.wav") != std::string::npos;
  });
  EXPECT_LT(level - events.begin(), sample - events.begin());
  EXPECT_EQ(title.SoundText->Pos.y, 292.0f);

  // Keys 0 and 3 do nothing on the other rows.
  Down(s, 1);
  const std::string before = s.ConfigFile();
  s.Tick({KEY_RIGHT});
  EXPECT_EQ(s.ConfigFile(), before);
}

// The button column's numbers, counted from 1, as the glyph count shows them: one
// digit makes "B_u_t_t_o_n_" and one glyph more.
int ShownGlyphs(const CStageTitle& title, int row) {
  return title.ButtonColumn && title.ButtonColumn->Items[row]
             ? title.ButtonColumn->Items[row]->GlyphCount()
             : -1;
}

TEST(KeyAssignment, ButtonsAreAssignedOnTheCursorRowAndSavedOnRequest) {
  StoryGame s;
  s.h.Write("config.ini", "[Key]\r\nDestruction=" + qm::EncodeProfileInt(3) + "\r\n");
  CStageTitle& title = OpenKeys(s);
  CInput& input = *s.G().GetInput();
  ASSERT_NE(title.KeyMenu, nullptr);
  ASSERT_NE(title.ButtonColumn, nullptr);
  EXPECT_EQ(title.OptionMenu, nullptr);
  EXPECT_EQ(input.GetKeySlot(0), 3);
  // The active map stays the identity while the screen is shown.
  EXPECT_EQ(input.GetActiveButton(0), 0);
  EXPECT_EQ(title.ButtonColumn->Items.size(), 6u);
  EXPECT_EQ(ShownGlyphs(title, 0), 7);
  const SVector3 columnAt = title.ButtonColumn->Pos;
  EXPECT_EQ(columnAt.x, 208.0f + 212.0f);

  s.ClearSounds();
  s.Tick({KEY_Q});  // logical button 12: joystick button 8
  EXPECT_EQ(input.GetKeySlot(0), 8);
  EXPECT_EQ(s.Plays(6), 1);
  EXPECT_EQ(title.ButtonColumn->Pos.x, columnAt.x);
  EXPECT_EQ(title.ButtonColumn->Pos.y, columnAt.y);
  s.Ticks(2);

  Down(s, 5);  // row 5 "メニュー" is key slot 3
  s.Tick({KEY_X});
  EXPECT_EQ(input.GetKeySlot(3), 1);
  s.Ticks(2);

  Down(s, 2);
  s.Tick({KEY_Z});  // "保存して終了"
  EXPECT_EQ(title.KeyMenu, nullptr);
  EXPECT_EQ(title.ButtonColumn, nullptr);
  EXPECT_NE(title.OptionMenu, nullptr);
  EXPECT_EQ(Config(s, "Key", "Destruction"), 8);
  EXPECT_EQ(Config(s, "Key", "Menu"), 1);
  EXPECT_EQ(Config(s, "Key", "ZoomUp"), 1);
  EXPECT_EQ(Config(s, "Key", "DirectionChange"), 4);
  EXPECT_EQ(input.GetActiveButton(0), 0);
}

TEST(KeyAssignment, KeyFourOnAFunctionRowAssignsJoystickButtonZero) {
  StoryGame s;
  s.h.Write("config.ini", "[Key]\r\nDestruction=" + qm::EncodeProfileInt(3) + "\r\n");
  CStageTitle& title = OpenKeys(s);
  s.ClearSounds();
  s.Tick({KEY_Z});
  EXPECT_EQ(s.G().GetInput()->GetKeySlot(0), 0);
  EXPECT_EQ(s.Plays(6), 2);
  EXPECT_NE(title.KeyMenu, nullptr);
}

TEST(KeyAssignment, LeavingWithoutSavingKeepsConfigIni) {
  StoryGame s;
  s.h.Write("config.ini", "[Key]\r\nDestruction=" + qm::EncodeProfileInt(3) + "\r\n");
  const std::string before = s.ConfigFile();
  CStageTitle& title = OpenKeys(s);
  s.Tick({KEY_C});
  s.Ticks(2);
  Down(s, 8);
  s.Tick({KEY_Z});  // "保存しないで終了"
  EXPECT_EQ(title.KeyMenu, nullptr);
  EXPECT_NE(title.OptionMenu, nullptr);
  EXPECT_EQ(s.ConfigFile(), before);
  EXPECT_EQ(s.G().GetInput()->GetKeySlot(0), 0);  // both maps back to the identity
  // The next stage puts the assignment saved before in force.
  s.Enter(s.G().FirstSelect);
  EXPECT_EQ(s.G().GetInput()->GetActiveButton(0), 3);
}

// A save that does not reach the disk leaves the screen open with the player's
// assignment, to try again; leaving without saving is still the player's choice.
TEST(KeyAssignment, AFailedSaveIsToldAndKeepsTheScreenAndTheAssignment) {
  StoryGame s;
  s.h.glyphs.NoFont = false;
  s.h.Write("config.ini", "[Key]\r\nDestruction=" + qm::EncodeProfileInt(3) + "\r\n");
  const std::string path = s.h.dir.path + "config.ini";
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const std::string before = s.ConfigFile();
  CStageTitle& title = OpenKeys(s);
  CInput& input = *s.G().GetInput();
  s.Tick({KEY_Q});  // row 0 on joystick button 8
  s.Ticks(2);
  Down(s, 7);
  s.MarkGlyphs();
  qm::LogCapture log;
  s.Tick({KEY_Z});  // "保存して終了"
  EXPECT_NE(log.Text().find("cannot write " + path + ": it is read-only"), std::string::npos)
      << log.Text();
  EXPECT_EQ(s.ConfigFile(), before);
  ASSERT_NE(title.KeyMenu, nullptr);
  ASSERT_NE(title.ButtonColumn, nullptr);
  EXPECT_EQ(title.OptionMenu, nullptr);
  ASSERT_TRUE(title.Notice.Shown());
  EXPECT_EQ(s.DrawnTexts(), std::vector<std::string>{"設定を保存できませんでした"});
  EXPECT_EQ(input.GetKeySlot(0), 8);
  EXPECT_EQ(ShownGlyphs(title, 0), 7);

  // The notice goes by itself; no button was assigned meanwhile, and the menu, its
  // cursor still on "保存して終了", answers again.
  s.Ticks(CNotice::kTicks);
  EXPECT_FALSE(title.Notice.Shown());
  EXPECT_EQ(title.KeyMenu->Decided, 0);
  EXPECT_EQ(title.KeyMenu->GetCursor(), CStageTitle::kKeyRowSave);
  EXPECT_EQ(input.GetKeySlot(0), 8);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  s.Tick({KEY_Z});
  EXPECT_EQ(title.KeyMenu, nullptr);
  EXPECT_NE(title.OptionMenu, nullptr);
  EXPECT_EQ(Config(s, "Key", "Destruction"), 8);
}

TEST(KeyAssignment, DefaultsRestoreTheIdentityInTheSamePlace) {
  StoryGame s;
  s.h.Write("config.ini", "[Key]\r\nDestruction=" + qm::EncodeProfileInt(12) + "\r\n");
  CStageTitle& title = OpenKeys(s);
  // Two-digit numbers are shown whole.
  EXPECT_EQ(ShownGlyphs(title, 0), 8);
  const SVector3 columnAt = title.ButtonColumn->Pos;
  Down(s, 6);
  s.Tick({KEY_Z});  // "初期設定に戻す"
  CInput& input = *s.G().GetInput();
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(input.GetKeySlot(slot), slot);
  EXPECT_EQ(ShownGlyphs(title, 0), 7);
  EXPECT_EQ(title.ButtonColumn->Pos.x, columnAt.x);
  EXPECT_EQ(title.ButtonColumn->Colouring, 0);
  EXPECT_NE(title.KeyMenu, nullptr);
}

}  // namespace
