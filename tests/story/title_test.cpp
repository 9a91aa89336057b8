// The title screen: its menu by the save file, new game, continue, resume and quit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/screen.h"
#include "platform/log.h"
#include "story/stage_event.h"
#include "story/stage_select.h"
#include "story/stage_title.h"
#include "tests/game/temp_files.h"
#include "tests/story/story_fixture.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

using ::testing::ElementsAre;

class Title : public ::testing::Test {
 protected:
  CStageTitle& Enter() {
    if (!s.h.game) s.Make();
    s.Enter(s.G().FirstTitle);
    return *s.Current<CStageTitle>();
  }
  // The first 9 ticks take no input.
  CStageTitle& EnterReady() {
    CStageTitle& title = Enter();
    s.Ticks(9);
    return title;
  }
  // Moves down to the item, decides it and lets the fade of 32 ticks run out.
  void Choose(int downs) {
    for (int i = 0; i < downs; ++i) s.Tap(KEY_DOWN);
    s.Tick({KEY_Z});
    s.Ticks(32);
  }
  StoryGame s;
};

TEST_F(Title, WithoutASaveFileOnlyNewGameOptionsAndQuitCanBeChosen) {
  CStageTitle& title = EnterReady();
  ASSERT_NE(title.TitleMenu, nullptr);
  EXPECT_THAT(title.TitleMenu->Disabled, ElementsAre(1, 2));
  // The credit line: half-width letters around one full-width space, centred on 320.
  ASSERT_NE(title.CreditText, nullptr);
  int fullWidth = 0;
  for (int g = 0; g < title.CreditText->GlyphCount(); ++g)
    fullWidth += title.CreditText->Glyphs[g]->Size.x == 32.0f;
  EXPECT_EQ(fullWidth, 1);
  EXPECT_NEAR(title.CreditText->Glyphs[0]->Pos.x + title.CreditText->Width / 2, 320.0f, 1.0f);
  s.Tap(KEY_DOWN);
  EXPECT_EQ(title.TitleMenu->GetCursor(), CStageTitle::kOptions);
  s.Tap(KEY_UP);
  EXPECT_EQ(title.TitleMenu->GetCursor(), CStageTitle::kNewGame);
}

TEST_F(Title, ASaveWithNoSuspendedGameDisablesResumeOnly) {
  SSaveData none = SaveWith(-1, {});
  s.WriteSave(SaveWith(2, {}), none);
  CStageTitle& title = EnterReady();
  EXPECT_THAT(title.TitleMenu->Disabled, ElementsAre(2));
}

TEST_F(Title, KeysOfTheFirstNineTicksStartNothingButLeaveTheMenuDecided) {
  CStageTitle& title = Enter();
  s.Ticks(5);
  s.Tick({KEY_Z});  // tick 6: the menu has taken input since its fifth update
  s.Ticks(3);
  EXPECT_EQ(title.Leaving, 0);
  EXPECT_EQ(title.TitleMenu->Decided, 1);
  s.Tick({KEY_Z});  // tick 10
  EXPECT_EQ(title.Leaving, 1);
}

TEST_F(Title, NewGameClearsBothRecordsWritesNothingAndStartsEventZero) {
  SSaveData progress = SaveWith(3, {0, 1, 2});
  SSaveData suspended = SaveWith(4, {20});
  s.WriteSave(progress, suspended);
  const std::string before = s.SaveFile();
  EnterReady();
  s.G().EventsEnabled = 0;
  s.ClearSounds();
  s.Tick({KEY_Z});
  EXPECT_EQ(s.Plays(6), 1);
  s.Ticks(31);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  s.Tick();  // the fade has run 32 ticks
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstEvent);
  EXPECT_EQ(s.G().Progress.Chapter, 0);
  EXPECT_EQ(s.G().Progress.Cleared[1], 0);
  EXPECT_EQ(s.G().Suspended.Chapter, -1);
  EXPECT_EQ(s.G().EventsEnabled, 1);
  EXPECT_EQ(s.SaveFile(), before);
}

TEST_F(Title, ContinueEntersTheChapterSelectOfTheSavedChapter) {
  s.WriteSave(SaveWith(3, {0, 1, 2}), SaveWith(-1, {}));
  EnterReady();
  Choose(1);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstSelect + 3);
  EXPECT_EQ(s.G().Progress.Cleared[2], 1);
}

TEST_F(Title, ResumeSwapsTheRecordsRewritesTheFileAndTakesTheStoredContinues) {
  SSaveData progress = SaveWith(3, {0, 1, 2, 15});
  SSaveData suspended = SaveWith(4, {0, 1, 2, 15, 16, 20});
  suspended.EventSeen[8] = 1;
  suspended.ContinuesLeft = 17;
  s.WriteSave(progress, suspended);
  const std::string before = s.SaveFile();
  EnterReady();
  s.Tap(KEY_DOWN);
  s.Tap(KEY_DOWN);
  s.Tick({KEY_Z});
  // The suspended game stays in the file while the fade runs: quitting now keeps it.
  s.Ticks(31);
  EXPECT_EQ(s.SaveFile(), before);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  s.Tick();  // the fade has run 32 ticks
  EXPECT_NE(s.SaveFile(), before);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstSelect + 4);
  EXPECT_EQ(s.G().Continues, 17);
  EXPECT_EQ(s.G().Progress.Cleared[20], 1);

  // The file: the former progress, then the same with chapter -1.
  const std::string file = s.SaveFile();
  ASSERT_EQ(file.size(), kSaveFileSize);
  SSaveData first, second;
  DecodeSaveData(reinterpret_cast<const unsigned char*>(file.data()), first);
  DecodeSaveData(reinterpret_cast<const unsigned char*>(file.data()) + kSaveDataSize, second);
  EXPECT_EQ(first.Chapter, 3);
  EXPECT_EQ(first.Cleared[15], 1);
  EXPECT_EQ(first.Cleared[16], 0);
  EXPECT_EQ(second.Chapter, -1);
  EXPECT_EQ(second.Cleared[15], 1);

  // Back on the title: nothing to resume, and continue leads to the checkpoint.
  CStageTitle& title = EnterReady();
  EXPECT_THAT(title.TitleMenu->Disabled, ElementsAre(2));
  Choose(1);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstSelect + 3);
}

TEST_F(Title, ADamagedSaveFileOffersOnlyWhatItStillHolds) {
  const struct {
    const char* what;
    int progressChapter, suspendedChapter;
    size_t size;
    std::vector<int> disabled;
    const char* logged;
  } cases[] = {
      {"whole", 3, 4, kSaveFileSize, {}, ""},
      // A short file fills the records as far as it goes; the rest stays as it was
      // (no game suspended before the first reading).
      {"short of the suspended game", 3, 4, 60, {2}, "is short: 60 bytes"},
      {"short: 100 bytes", 3, 4, 100, {}, "is short: 100 bytes"},
      {"short: 120 bytes", 3, 4, 120, {}, "is short: 120 bytes"},
      {"progress out of range", 12, 4, kSaveFileSize, {1, 2}, "damaged"},
      {"suspended out of range", 3, 12, kSaveFileSize, {2}, "suspended game is damaged"},
      {"suspended below -1", 3, -7, kSaveFileSize, {2}, "suspended game is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoryGame game;
    game.WriteSave(SaveWith(c.progressChapter, {0}), SaveWith(c.suspendedChapter, {1}));
    std::string bytes = game.SaveFile();
    bytes.resize(c.size);
    game.h.Write("data/SaveData.dat", bytes);
    game.Make();
    qm::LogCapture log;
    game.Enter(game.G().FirstTitle);
    EXPECT_EQ(game.Current<CStageTitle>()->TitleMenu->Disabled, c.disabled);
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    if (c.disabled.size() == 2) continue;
    // Continue still leads to the saved chapter, resume to the suspended one.
    for (int item : {CStageTitle::kContinue, CStageTitle::kResume}) {
      if (item == CStageTitle::kResume && !c.disabled.empty()) break;
      game.Enter(game.G().FirstTitle);
      game.Ticks(9);
      for (int down = 0; down < item; ++down) game.Tap(KEY_DOWN);
      game.Tick({KEY_Z});
      game.Ticks(32);
      EXPECT_EQ(game.G().CurrentStage,
                game.G().FirstSelect +
                    (item == CStageTitle::kContinue ? c.progressChapter : c.suspendedChapter));
      EXPECT_EQ(game.G().Progress.Cleared[item == CStageTitle::kContinue ? 0 : 1], 1);
    }
  }
}

TEST_F(Title, AFailedRewriteOnResumeIsToldAndBringsBackTheMenu) {
  SSaveData progress = SaveWith(3, {0, 1, 2});
  SSaveData suspended = SaveWith(4, {0, 1, 2, 20});
  suspended.ContinuesLeft = 17;
  s.WriteSave(progress, suspended);
  const std::string before = s.SaveFile();
  s.h.glyphs.NoFont = false;
  CStageTitle& title = EnterReady();
  {
    // No file of 176 bytes can be written, not even by root; the old one stays readable.
    FileSizeLimit limit(100);
    qm::LogCapture log;
    s.Tap(KEY_DOWN);
    s.Tap(KEY_DOWN);
    s.Tick({KEY_Z});
    s.Ticks(31);
    s.MarkGlyphs();
    s.Tick();  // the 32nd tick of the fade: the rewrite fails
    EXPECT_NE(log.Text().find("could not be taken out of the save file"), std::string::npos)
        << log.Text();
  }
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  EXPECT_EQ(title.Leaving, 0);
  EXPECT_EQ(s.SaveFile(), before);
  EXPECT_EQ(s.G().Progress.Chapter, 3);
  EXPECT_EQ(s.G().Suspended.Chapter, 4);
  EXPECT_EQ(s.G().Suspended.Cleared[20], 1);
  ASSERT_NE(title.TitleMenu, nullptr);
  EXPECT_EQ(title.TitleMenu->Decided, 0);
  EXPECT_TRUE(title.TitleMenu->Disabled.empty());
  EXPECT_EQ(title.TitleMenu->GetCursor(), CStageTitle::kResume);
  // The menu comes back out of the black, with the notice over it.
  EXPECT_EQ(title.Plate->FadeDir, CScreen::kFadeOut);
  EXPECT_LE(title.Plate->FadeCounter, 1);
  ASSERT_TRUE(title.Notice.Shown());
  EXPECT_THAT(s.DrawnTexts(), ElementsAre("最初から始める", "続きから始める", "中断から始める",
                                          "オプション", "終了", "中断から始められませんでした"));

  // Key 4 ends the notice and nothing more; then the player resumes from where the
  // cursor stands, the file now writable.
  s.Tap(KEY_Z);
  EXPECT_FALSE(title.Notice.Shown());
  EXPECT_EQ(title.Leaving, 0);
  EXPECT_EQ(title.TitleMenu->Decided, 0);
  s.Ticks(10);
  Choose(0);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstSelect + 4);
  EXPECT_EQ(s.G().Continues, 17);
}

TEST_F(Title, QuitEndsTheMainLoop) {
  CStageTitle& title = EnterReady();
  // Continue and resume are disabled without a save file.
  s.Tap(KEY_DOWN);
  s.Tap(KEY_DOWN);
  ASSERT_TRUE(title.TitleMenu->IsLastSelected());
  // The loop's first tick sees key 4 pressed; every pass is due.
  s.h.clock.stepPerQuery = s.h.clock.frequency;
  for (uint8_t code : kButtonCodes) s.h.input.Press(code, false);
  s.h.input.Press(qm::SC_Z);
  s.G().Run();
  EXPECT_EQ(s.G().QuitRequest, 1);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
}

TEST_F(Title, EveryVisitRereadsTheTables) {
  Enter();
  s.WriteEvent(5, {EventLine("かきく"), EventLine("けこ")});
  EXPECT_EQ(s.G().EventStagePZLTable[5][1], EventLine("あいう"));
  s.Tick();
  EXPECT_EQ(s.G().EventStagePZLTable[5][2], EventLine("けこ"));
  s.WriteEvent(5, {EventLine("さ")});
  Enter();
  s.Tick();
  EXPECT_EQ(s.G().EventStagePZLTable[5][1], EventLine("さ"));
}

}  // namespace
