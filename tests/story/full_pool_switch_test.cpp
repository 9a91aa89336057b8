// Leaving a stage while the task pool has no slot for the fade plate: the switch comes
// at the end of the tick, so the menu answer that asked for it, and every task after
// it, finish with the old stage still standing.
#include <gtest/gtest.h>

#include <string>

#include "engine/task.h"
#include "game/mover.h"
#include "platform/log.h"
#include "puzzle/player_pzl.h"
#include "puzzle/stage_pzl.h"
#include "story/stage_event.h"
#include "story/stage_select.h"
#include "tests/story/story_fixture.h"
#include "ui/menu.h"

namespace {

constexpr int kIntroTicks = 121;

class FullPool : public ::testing::Test {
 protected:
  void SetUp() override { s.Make(); }
  // Takes every free slot, as a crowded stage would.
  void FillPool() {
    while (new CMover()) {
    }
    ASSERT_EQ(s.G().Tasks->GetNumFreeTask(), 0);
  }
  // The answer's key with the pool full; the stage it ends on.
  int AnswerYesWithAFullPool() {
    FillPool();
    qm::LogCapture log;
    s.Tick({KEY_Z});
    EXPECT_NE(log.Text().find("no task slot for the fade plate"), std::string::npos);
    return s.G().CurrentStage;
  }
  // Pause menu of puzzle stage n, item choice decided, the question's delay waited.
  void AskInPuzzleStage(int n, int choice) {
    s.Enter(s.G().FirstPlay + n);
    s.Ticks(kIntroTicks);
    s.Tap(KEY_A);
    for (int i = 0; i < choice; ++i) s.Tap(KEY_DOWN);
    s.Tap(KEY_Z);
    ASSERT_NE(s.Current<CStagePZL>()->SubMenu, nullptr);
    s.Ticks(5);
  }

  StoryGame s;
};

TEST_F(FullPool, PuzzlePauseMenuLeavesForTheSelect) {
  AskInPuzzleStage(7, 1);  // "ステージ選択に戻る"
  EXPECT_EQ(AnswerYesWithAFullPool(), s.G().FirstSelect + 1);
  EXPECT_FALSE(s.G().GetInput()->IsRecording());
  s.Ticks(3);
  EXPECT_NE(s.Current<CStageSelect>(), nullptr);
}

TEST_F(FullPool, PuzzleRetryRestartsAStageThatPlays) {
  s.G().Continues = -1;
  AskInPuzzleStage(0, 0);  // "このステージをやり直す"
  EXPECT_EQ(AnswerYesWithAFullPool(), s.G().FirstPlay);
  CStagePZL* stage = s.Current<CStagePZL>();
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->IntroCounter, 0) << "a new visit";
  s.Ticks(kIntroTicks + 10);
  ASSERT_NE(stage->PuzzlePlayer, nullptr);
  const float x = stage->PuzzlePlayer->Pos.x;
  for (int i = 0; i < 20; ++i) s.Tick({KEY_RIGHT});
  EXPECT_GT(stage->PuzzlePlayer->Pos.x, x) << "the restarted player walks";
}

TEST_F(FullPool, ChapterFourQuestionEntersItsEvent) {
  ClearChapters(s.G().Progress, 0, 3);
  s.Enter(s.G().FirstSelect + 3);
  CStageSelect& select = *s.Current<CStageSelect>();
  while (select.ChapterMenu->GetCursor() != 7) s.Tap(KEY_DOWN);
  s.Tick({KEY_Z});
  s.Ticks(2);
  ASSERT_NE(select.EntryConfirm, nullptr);
  s.Ticks(5);
  EXPECT_EQ(AnswerYesWithAFullPool(), s.G().FirstEvent + 8);
  EXPECT_EQ(s.G().Continues, 30) << "the checkpoint after the switch was asked for";
  EXPECT_EQ(select.EntryConfirm, nullptr);
  s.Ticks(3);
}

TEST_F(FullPool, EventPauseAnswerGoesToTheTitle) {
  s.Enter(s.G().FirstEvent + 3);
  CStageEvent& event = *s.Current<CStageEvent>();
  s.Tick({KEY_A});
  s.Tick({KEY_Z});  // "タイトルに戻る"
  ASSERT_NE(event.SubMenu, nullptr);
  s.Ticks(2);
  EXPECT_EQ(AnswerYesWithAFullPool(), s.G().FirstTitle);
  EXPECT_EQ(event.Paused, 0);
  s.Ticks(3);
}

}  // namespace
