// The logo screen before the title and the congratulation screen after the staff
// roll.
#include <gtest/gtest.h>

#include "game/color.h"
#include "game/screen.h"
#include "story/stage_credit.h"
#include "story/stage_result.h"
#include "story/stage_title.h"
#include "tests/story/story_fixture.h"
#include "ui/background.h"
#include "ui/text.h"

namespace {

// Runs the logo and the congratulation screen by exact tick counts, checking plates, messages,
// sounds and the stage that follows. SetUp stands the game on stage 0, the logo, with no tick
// spent, so a test's first tick is also the logo's first. Tests of the congratulation enter it
// from there and count anew.
class FrontScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    s.Make();
    s.G().SetStage(0);
    s.G().StageRunning = 1;
  }
  StoryGame s;
};

TEST_F(FrontScreens, LogoFadesInStandsFadesOutAndGivesWayToTheTitleAtTick225) {
  auto* logo = s.Current<CStageCredit>();
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(s.G().ScreenColor, kOpaqueWhite);
  ASSERT_NE(logo->Plate, nullptr);
  ASSERT_NE(logo->Logo, nullptr);
  // 192 + 256 / 2 = 320, the middle of the screen.
  EXPECT_EQ(logo->Logo->Pos.x, 192.0f);
  EXPECT_EQ(logo->Logo->Size.x, 256.0f);

  s.Ticks(32);
  // The division is whole, 7 a tick, so after 32 ticks an alpha of 31 is still left and not 0.
  EXPECT_EQ(AlphaOf(logo->Plate), 255 - 7 * 32);  // 32 ticks of 255 / 32
  s.Ticks(129 - 32);
  EXPECT_EQ(AlphaOf(logo->Plate), 3);  // the fade to black has begun
  s.Ticks(224 - 129);
  EXPECT_EQ(s.G().CurrentStage, 0);
  s.Tick();
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  EXPECT_NE(s.Current<CStageTitle>(), nullptr);
  // The logo stands on white; the colour has to be put back on leaving, by time or by key.
  EXPECT_EQ(s.G().ScreenColor, kOpaqueBlack);
}

TEST_F(FrontScreens, KeyFourOnTheLogosFirstTickGoesToTheTitleAtOnce) {
  s.Tick({KEY_Z});
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  EXPECT_EQ(s.G().ScreenColor, kOpaqueBlack);
  EXPECT_EQ(s.G().StageRunning, 1);
}

TEST_F(FrontScreens, CongratulationShowsItsMessageAndTakesKeyFourFromTick192) {
  s.Enter(s.G().FirstResult);
  auto* result = s.Current<CStageResult>();
  ASSERT_NE(result, nullptr);
  s.ClearSounds();
  s.Ticks(63);
  EXPECT_EQ(result->Message, nullptr);
  s.Tick();
  ASSERT_NE(result->Message, nullptr);
  EXPECT_EQ(s.Plays(6), 1);
  // Centred line by line on x 320.
  EXPECT_GT(result->Message->Glyphs[0]->Pos.x, 100.0f);

  // A press before tick 192 is forgotten.
  s.Tap(KEY_Z);
  // 64 ticks and the tap's three make 67, so this ends on tick 190.
  s.Ticks(190 - 67);
  EXPECT_EQ(result->Leaving, 0);
  s.Tick({KEY_Z});  // tick 191
  EXPECT_EQ(result->Leaving, 0);
  s.Tick({KEY_Z});  // held into tick 192
  EXPECT_EQ(result->Leaving, 1);
  // The first play came with the message and the second with leaving, so the early presses made no
  // sound.
  EXPECT_EQ(s.Plays(6), 2);
  EXPECT_EQ(s.G().MusicPlaying, 0);

  s.Ticks(63);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstResult);
  s.Tick();
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstCredit);
  EXPECT_NE(s.Current<CStageCredit>(), nullptr);
  // And from the logo on to the title again.
  s.Tick({KEY_Z});
  EXPECT_NE(s.Current<CStageTitle>(), nullptr);
}

TEST_F(FrontScreens, KeyFourHeldFromTheStaffRollLeavesAsSoonAsTick192Comes) {
  s.Enter(s.G().FirstResult);
  auto* result = s.Current<CStageResult>();
  // The key is down from tick 1 and never let go, so the screen must go by the key being held on
  // tick 192 and not by a new press.
  for (int tick = 1; tick < 192; ++tick) s.Tick({KEY_Z});
  EXPECT_EQ(result->Leaving, 0);
  s.Tick({KEY_Z});
  EXPECT_EQ(result->Leaving, 1);
}

}  // namespace
