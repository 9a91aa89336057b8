/*
 * Checks the black plate that covers the screen, and the stage change that is tied to it.
 * GoToStage puts a fade plate among the game's tasks, each game Move advances it by a tick, and
 * the tick after the fade ends switches the stage, drops the old tasks and stops the key log. When
 * the task pool has no room for a plate, the game remembers the switch and makes it after that
 * tick's walk. The fixture sets up two counting stages, from at index 0 and to at index 1, so
 * tests can see when a visit begins.
 */
#include "game/screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/input.h"
#include "game/stage.h"
#include "platform/log.h"
#include "render_fixture.h"

namespace {

using render_test::GameRig;
using render_test::RecordingGraphicsSystem;

// A map stage that counts its visits and starts recording the key log as a puzzle
// stage does.
class CCountingStage : public CStageMap {
 public:
  CCountingStage() : CStageMap(0) {}
  void Init() override {
    BeginVisit();
    ++inits;
    // Recording begins inside Init, so a switch that stopped the key log before calling Init would
    // leave it running, and the tests would notice.
    if (g_game) g_game->StartInputRecording();
  }
  bool Move(const SKeyState&) override { return true; }
  void Load(std::vector<std::string>) override {}
  bool Play(const SKeyState&) override { return false; }
  int inits = 0;
};

// A task that counts its moves in a count that outlives it.
int g_moves = 0;
class CTicker : public CMover {
 public:
  void Move(const SKeyState&) override { ++g_moves; }
};
QM_TASK_FITS(CTicker);

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys.Clear();
    rig.game->Stages = {&from, &to};
    rig.game->CurrentStage = 0;
  }
  // Reads the alpha, the top byte of the color, after each update, so element 0 is the state after
  // tick 1. A second call on the same plate carries on where the first stopped.
  std::vector<int> Alphas(CScreen* plate, int ticks) {
    std::vector<int> alphas;
    for (int i = 0; i < ticks; ++i) {
      plate->Update(keys);
      alphas.push_back(static_cast<int>(plate->Color.ToARGB() >> 24));
    }
    return alphas;
  }

  // Declared before rig, which is given its address, and so destroyed after it.
  RecordingGraphicsSystem graphics;
  GameRig rig{&graphics};
  CCountingStage from;
  CCountingStage to;
  SKeyState keys;
};

TEST_F(ScreenTest, PlateCoversTheScreenInOpaqueBlack) {
  auto* plate = new CScreen(7);
  EXPECT_EQ(plate->Texture, rig.game->Textures[1]);
  EXPECT_EQ(plate->Kind, kKindScreen);
  EXPECT_EQ(plate->Layer, 7);
  EXPECT_EQ(plate->Scroll, 0);
  EXPECT_FLOAT_EQ(plate->UV.v, 64);
  EXPECT_EQ(plate->VertexColor[2].ToARGB(), 0xFF000000u);
  // Scaled about (16, 16) the cell spans -624..656 by -464..496.
  EXPECT_FLOAT_EQ(16 - 16 * plate->Scale.x, -624);
  // The scales come out as 40 across and 30 down: 16 - 16 * 40 = -624 and 16 - 16 * 30 = -464.
  EXPECT_FLOAT_EQ(16 - 16 * plate->Scale.y, -464);
  auto* bare = new CScreen();
  EXPECT_EQ(bare->Texture, nullptr);
  EXPECT_EQ(bare->Kind, 0);
}

// The step per tick is 255 / frames in whole numbers: 8 for 30 frames, 17 for 15, and 0 for 300,
// which therefore never changes. Fading in raises alpha from 0, fading out lowers it from 255.
TEST_F(ScreenTest, FadeAlphaTable) {
  struct Case {
    int frames, direction, counter;
    std::vector<int> alphas;  // after each of the first ticks
  } cases[] = {
      {30, CScreen::kFadeIn, 0, {8, 16, 24}},
      {15, CScreen::kFadeOut, 0, {238, 221, 204}},
      {64, CScreen::kFadeIn, 40, {123, 126}},  // a used plate counts on
      {300, CScreen::kFadeOut, 0, {255, 255, 255}},
      {300, CScreen::kFadeIn, 0, {0, 0, 0}},
      {10, 2, 0, {0, 0}},  // no such direction
  };
  for (const Case& c : cases) {
    auto* plate = new CScreen(15);
    // Set before SetFade to show that SetFade keeps the count: the next tick is 41, and 41 * 3 =
    // 123.
    plate->FadeCounter = c.counter;
    plate->SetFade(c.frames, c.direction);
    EXPECT_EQ(Alphas(plate, static_cast<int>(c.alphas.size())), c.alphas)
        << c.frames << " frames, direction " << c.direction;
    delete plate;
  }
  auto* in = new CScreen(15);
  in->SetFade(15, CScreen::kFadeOut);
  // 15 * 17 is exactly 255, so nothing is left over at the last tick.
  EXPECT_EQ(Alphas(in, 16)[14], 0);  // clear exactly at tick 15
  EXPECT_EQ(Alphas(in, 1)[0], 0);    // and it stays
  auto* still = new CScreen(15);
  // Zero frames leave the plate opaque instead of dividing by zero.
  still->SetFade(0, CScreen::kFadeIn);
  EXPECT_EQ(Alphas(still, 3), (std::vector<int>{255, 255, 255}));
}

TEST_F(ScreenTest, SwitchComesInTheTickAfterTheFadeAndStopsTheKeyLog) {
  from.GoToStage(1, 30);
  auto* plate = from.Fade;
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->Layer, 15);
  g_moves = 0;
  new CTicker();  // after the plate: the walk must end at the plate, which is gone
  rig.game->StartInputRecording();
  for (int tick = 1; tick <= 30; ++tick) rig.game->Move();
  // 30 ticks of 8 reach 240 and not 255; the switch depends on the tick count and not on full
  // black.
  EXPECT_EQ(plate->Color.ToARGB() >> 24, 240u);
  EXPECT_EQ(rig.game->CurrentStage, 0);
  EXPECT_EQ(g_moves, 30);
  int before = to.inits;
  rig.game->Move();
  // Still 30: the ticker stands after the plate and is removed by the switch before its turn in
  // tick 31.
  EXPECT_EQ(g_moves, 30);
  EXPECT_EQ(rig.game->CurrentStage, 1);
  EXPECT_EQ(to.inits, before + 1);
  EXPECT_EQ(rig.game->Tasks->GetNumActiveTask(), 0);
  ASSERT_NE(rig.game->Input, nullptr);
  EXPECT_FALSE(rig.game->Input->IsRecording());
}

TEST_F(ScreenTest, PausedPlateWaitsAndZeroFramesNeverSwitch) {
  from.GoToStage(1, 20);
  for (int tick = 1; tick <= 11; ++tick) rig.game->Move();
  from.Paused = 1;
  for (int tick = 0; tick < 100; ++tick) rig.game->Move();
  EXPECT_EQ(rig.game->CurrentStage, 0);
  from.Paused = 0;
  // 11 ticks before the pause and 9 after it make the 20 of the fade; the 100 paused ones do not
  // count, and the switch comes on the next.
  for (int tick = 0; tick < 9; ++tick) rig.game->Move();
  EXPECT_EQ(rig.game->CurrentStage, 0);
  rig.game->Move();
  EXPECT_EQ(rig.game->CurrentStage, 1);

  to.GoToStage(0, 0);
  for (int tick = 0; tick < 300; ++tick) rig.game->Move();
  EXPECT_EQ(rig.game->CurrentStage, 1);
}

// Ten steps of 64 add up to 640, and on the tenth Update returns false to say that the plate is
// finished. No task walk runs here, so the test deletes it.
TEST_F(ScreenTest, SlidingPlateRemovesItselfPastTheLeftEdge) {
  auto* plate = new CScreen(15);
  plate->SetVel(-64);
  for (int tick = 1; tick < 10; ++tick) ASSERT_TRUE(plate->Update(keys)) << tick;
  EXPECT_FALSE(plate->Update(keys));
  delete plate;
}

// A task that asks its stage to leave from its Update, as a menu answer does, and
// goes on with its own fields afterwards.
class CLeaver : public CMover {
 public:
  explicit CLeaver(CStageMap* stage) : stage_(stage) {}
  bool Update(const SKeyState&) override {
    if (leave) {
      stage_->GoToStage(1, 15);
      leave = false;
      ++g_leftAndWentOn;
    }
    return true;
  }
  // Static, so that it can still be read after the switch has removed the leaver.
  static int g_leftAndWentOn;
  bool leave = false;

 private:
  CStageMap* stage_;
};
QM_TASK_FITS(CLeaver);
int CLeaver::g_leftAndWentOn = 0;

TEST_F(ScreenTest, WithoutASlotTheSwitchComesAfterTheWalkOfThatTick) {
  auto* leaver = new CLeaver(&from);
  g_moves = 0;
  new CTicker();  // after the leaver: it still moves in the tick of the switch
  // Creating a mover yields null once the task pool is full, which ends the loop. The leaver and
  // the ticker were made earlier so that they have slots.
  std::vector<CMover*> filler;
  while (CMover* m = new CMover()) filler.push_back(m);
  qm::LogCapture log;
  from.GoToStage(1, 0);  // would never have switched
  rig.game->Move();
  EXPECT_EQ(rig.game->CurrentStage, 0);
  // A fade of zero frames never switches with a plate, so without one nothing may be left waiting
  // either.
  EXPECT_FALSE(rig.game->HasDeferredStageSwitch());

  rig.game->StartInputRecording();
  leaver->leave = true;
  CLeaver::g_leftAndWentOn = 0;
  rig.game->Move();
  EXPECT_EQ(CLeaver::g_leftAndWentOn, 1) << "the leaver went on with its own fields";
  // One move in the tick after the zero-frame request and one in the tick of the switch, which
  // waited for the walk to end.
  EXPECT_EQ(g_moves, 2);
  EXPECT_EQ(from.Fade, nullptr);
  EXPECT_EQ(rig.game->CurrentStage, 1);
  EXPECT_EQ(rig.game->Tasks->GetNumActiveTask(), 0);
  EXPECT_FALSE(rig.game->Input->IsRecording());
  EXPECT_NE(log.Text().find("fade plate"), std::string::npos);
}

TEST_F(ScreenTest, AWaitingSwitchWithoutASlotWaitsOutAPauseAndYieldsToAnEarlierChange) {
  std::vector<CMover*> filler;
  while (CMover* m = new CMover()) filler.push_back(m);
  qm::LogCapture log;
  from.GoToStage(1, 15);
  from.Paused = 1;
  for (int tick = 0; tick < 5; ++tick) rig.game->Move();
  EXPECT_EQ(rig.game->CurrentStage, 0) << "a plate waits while its stage is paused";
  from.Paused = 0;
  rig.game->Move();
  EXPECT_EQ(rig.game->CurrentStage, 1);

  while (CMover* m = new CMover()) filler.push_back(m);
  // The pool is full again, so this request waits in the game. The direct ChangeStage that follows
  // must cancel it, or the next Move would start another visit to this stage.
  to.GoToStage(1, 15);
  rig.game->ChangeStage(0);  // the stage's own Move leaves first
  const int visits = to.inits;
  rig.game->Move();
  EXPECT_EQ(rig.game->CurrentStage, 0);
  EXPECT_EQ(to.inits, visits);
}

}  // namespace
