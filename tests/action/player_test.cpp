// The action player: running, jumping, slopes, shooting, dashing, contacts and death.
#include "action/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "action/shot.h"
#include "action_fixture.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

using action_test::ActionWorld;
using action_test::Block;
using action_test::FloorRow;
using action_test::RunnerRecord;

class Runner : public ActionWorld {
 protected:
  // A runner standing on a floor of wall chips at tile row 8 (its feet at y = 256).
  CPlayer* Landed(int tileX = 2) {
    // The floor has to exist before the runner falls. It starts at y 128 and is 64 tall, so it
    // drops 64 pixels; with steps growing by 0.5 a tick that takes about 16 ticks, well inside the
    // limit of 40.
    FloorRow(0, 60, 8);
    CPlayer* p = new CPlayer(RunnerRecord(), tileX, 4);
    EXPECT_NE(p, nullptr);
    for (int i = 0; i < 40 && p->JumpState != kJumpOnGround; ++i) Tick();
    EXPECT_EQ(p->JumpState, kJumpOnGround);
    return p;
  }
};

TEST_F(Runner, RecordAndStart) {
  CPlayer* p = new CPlayer(RunnerRecord(), 3, 5);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind, kKindPlayer);
  EXPECT_EQ(p->Layer, 3);
  EXPECT_EQ(p->HP, 3);
  EXPECT_FLOAT_EQ(p->Pos.x, 96.0f);
  EXPECT_FLOAT_EQ(p->Pos.y, 160.0f);
  EXPECT_FLOAT_EQ(p->Vel.x, 7.0f) << "starts at its running speed";
  EXPECT_FLOAT_EQ(p->Radius, 10.0f);
  EXPECT_EQ(p->HitRect.right, 48);
  EXPECT_EQ(p->Gravity, 1);
  EXPECT_EQ(p->Energy, 128);
  EXPECT_EQ(p->ShotWait, 4);
  EXPECT_EQ(p->JumpState, kJumpNotLanded);
  EXPECT_EQ(p->Texture, GameTexture(5));
}

TEST_F(Runner, FallsOntoTheFloorAndRunsRightFasterOnTheRightButton) {
  CPlayer* p = Landed();
  EXPECT_FLOAT_EQ(p->Pos.y, 192.0f) << "its feet on the chips' top";
  EXPECT_EQ(p->ActionState, kActRunning);
  // Without Right the runner slows by 1 after being raised to its running speed.
  float x = p->Pos.x;
  // The speed is first raised to the running speed of 7 and then lowered by 1, so a runner without
  // Right settles at 6 and does not slow to a stop.
  Tick();
  EXPECT_FLOAT_EQ(p->Pos.x - x, 6.0f);
  EXPECT_FLOAT_EQ(p->LastStep.x, 6.0f);
  EXPECT_EQ(p->Pos.x, std::ceil(p->Pos.x)) << "whole pixels after the horizontal move";

  Hold(qm::SC_RIGHT);
  std::vector<float> steps;
  for (int i = 0; i < 8; ++i) {
    x = p->Pos.x;
    Tick();
    steps.push_back(p->Pos.x - x);
  }
  // The first step is 8 and not 7, because the speed of 6 is raised to 7 before Right adds its 1.
  EXPECT_EQ(steps, (std::vector<float>{8, 9, 10, 11, 12, 13, 13, 13})) << "capped at 13 while held";
  EXPECT_FLOAT_EQ(p->Pos.y, 192.0f);
}

TEST_F(Runner, GroundJumpRisesWhileHeldAndAnAirJumpComesOnceWithoutASound) {
  CPlayer* p = Landed();
  // Sounds are compared with the count taken here, so that only those of this jump matter.
  const int jumpSounds = Plays(0);
  Hold(qm::SC_X);
  std::vector<float> rise;
  for (int i = 0; i < 3; ++i) {
    const float y = p->Pos.y;
    Tick();
    rise.push_back(y - p->Pos.y);
  }
  // Gravity takes half a pixel from the rise on every tick, also on the tick of the jump.
  EXPECT_EQ(rise, (std::vector<float>{11.5f, 11.0f, 10.5f}));
  EXPECT_EQ(Plays(0), jumpSounds + 1);
  EXPECT_EQ(p->JumpState, kJumpRising);

  Hold(qm::SC_X, false);
  Tick();
  EXPECT_EQ(p->JumpState, kJumpRiseEnded) << "letting go ends the rise at once";
  // The upward speed is dropped completely on release, and what is left is one tick of gravity.
  EXPECT_FLOAT_EQ(p->Vel.y, 0.5f);

  const int streaks = Count(kKindEffect);
  Tick();  // up for a tick more: a press right after a release counts as held
  Hold(qm::SC_X);
  Tick();
  EXPECT_EQ(p->DoubleJumped, 1);
  EXPECT_EQ(p->JumpState, kJumpRising);
  EXPECT_EQ(Plays(0), jumpSounds + 1) << "the air jump makes no sound";
  EXPECT_GT(Count(kKindEffect), streaks) << "but leaves a streak";
  Hold(qm::SC_X, false);
  // Two ticks with the button up make the next press a real one, so it is the used air jump that
  // refuses it and not the button handling.
  Tick(2);
  Hold(qm::SC_X);
  Tick();
  EXPECT_NE(p->JumpState, kJumpRising) << "one air jump per stay in the air";
  Hold(qm::SC_X, false);
  for (int i = 0; i < 80 && p->JumpState != kJumpOnGround; ++i) Tick();
  EXPECT_EQ(p->JumpState, kJumpOnGround);
  // Landing gives the air jump back.
  EXPECT_EQ(p->DoubleJumped, 0);
  EXPECT_FLOAT_EQ(p->Pos.y, 192.0f);
}

TEST_F(Runner, AnimatorsRunSpinAndDashByTheRunnersState) {
  delete G().Textures[5];
  // The table entry is replaced before the runner is made, because the constructor takes its
  // texture from there and would otherwise keep the deleted one. The known width of 512 is what
  // makes the cell rows below predictable.
  G().Textures[5] = MakePictureTexture(512, 256);  // the run sheet: 8 cells of 64 a row
  CPlayer* p = Landed();
  Tick();
  // Raised to 7 and slowed by 1 without Right: the slow run, at 6 / (7 - 1).
  EXPECT_FLOAT_EQ(p->Vel.x, 6.0f);
  EXPECT_FLOAT_EQ(p->SlowRun->Speed, 1.0f);
  // Cell 24 at 8 cells a row is row 3, and 3 * 64 is 192.
  EXPECT_FLOAT_EQ(p->UV.v, 192.0f) << "cells 24 to 31";
  Hold(qm::SC_RIGHT);
  Tick(3);
  ASSERT_GT(p->Vel.x, 6.0f);
  EXPECT_FLOAT_EQ(p->FastRun->Speed, p->Vel.x / 6.0f);
  EXPECT_FLOAT_EQ(p->UV.v, 0.0f) << "cells 0 to 7";
  Hold(qm::SC_RIGHT, false);

  Hold(qm::SC_X);
  Tick();
  Hold(qm::SC_X, false);
  // The button stays up for two ticks so that the next press counts as new and starts the air
  // jump.
  Tick(2);
  EXPECT_FLOAT_EQ(p->Angle, 0.0f) << "no spin before the air jump";
  Hold(qm::SC_X);
  Tick();
  ASSERT_EQ(p->DoubleJumped, 1);
  // One cell, 16, turned by an eighth every two ticks.
  EXPECT_FLOAT_EQ(p->Angle, 0.125f);
  EXPECT_FLOAT_EQ(p->UV.u, 0.0f);
  // Cell 16 is the first of row 2, hence u 0 and v 128.
  EXPECT_FLOAT_EQ(p->UV.v, 128.0f);
  Tick(2);
  EXPECT_FLOAT_EQ(p->Angle, 0.25f);
  Hold(qm::SC_X, false);
  for (int i = 0; i < 80 && p->JumpState != kJumpOnGround; ++i) Tick();
  EXPECT_FLOAT_EQ(p->Angle, 0.0f) << "upright again on the ground";

  Hold(qm::SC_Z);
  Tick();
  ASSERT_EQ(p->ActionState, kActDashing);
  EXPECT_FLOAT_EQ(p->UV.v, 64.0f) << "cells 8 to 15";
  EXPECT_FLOAT_EQ(p->Angle, 0.0f);
}

TEST_F(Runner, TheFallSpeedStopsGrowingAt10) {
  // The runner starts at y 0 with no floor, so no landing can cut the series short.
  CPlayer* p = new CPlayer(RunnerRecord(), 2, 0);  // nothing below
  std::vector<float> steps;
  for (int i = 0; i < 24; ++i) {
    const float y = p->Pos.y;
    Tick();
    steps.push_back(p->Pos.y - y);
  }
  std::vector<float> expected;
  // The speed grows by 0.5 a tick and reaches the limit on tick 20, so the last five steps are all
  // 10.
  for (int i = 1; i <= 24; ++i) expected.push_back(std::min(0.5f * static_cast<float>(i), 10.0f));
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(p->JumpState, kJumpFalling);
}

TEST_F(Runner, RunningOffALedgeLosesTheGroundJumpButKeepsTheAirJump) {
  FloorRow(0, 5, 8);
  CPlayer* p = new CPlayer(RunnerRecord(), 1, 4);
  for (int i = 0; i < 40 && p->JumpState != kJumpOnGround; ++i) Tick();
  ASSERT_EQ(p->JumpState, kJumpOnGround);
  // No key is needed here, since the runner goes on by itself until the floor ends under it.
  for (int i = 0; i < 20 && p->JumpState == kJumpOnGround; ++i) Tick();
  EXPECT_EQ(p->JumpState, kJumpFalling);
  EXPECT_EQ(p->ActionState, kActInAir);
  Hold(qm::SC_X);
  Tick();
  EXPECT_EQ(p->JumpState, kJumpRising);
  // The press is booked as the air jump although no ground jump came before it, so a second one in
  // the same fall is not to be had.
  EXPECT_EQ(p->DoubleJumped, 1);
}

TEST_F(Runner, HeldShotButtonFiresOnEveryThirdTick) {
  CPlayer* p = Landed();
  Hold(qm::SC_C);
  std::vector<int> fired;
  int shots = Count(kKindPlayerShot);
  for (int i = 1; i <= 9; ++i) {
    Tick();
    const int now = Count(kKindPlayerShot);
    // A tick on which the number of shots grew is a tick that fired. The first shot comes at once
    // and the later ones three ticks apart.
    if (now > shots) fired.push_back(i);
    shots = now;
  }
  EXPECT_EQ(fired, (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(Plays(3), 3);
  const std::vector<CShot*> all = All<CShot>();
  ASSERT_FALSE(all.empty());
  // From the right edge of the box at its middle row.
  EXPECT_FLOAT_EQ(all.back()->Pos.y, p->Pos.y + 36.0f);
}

TEST_F(Runner, DashSetsItsSpeedOnceAndHeldZBrakesGently) {
  CPlayer* p = Landed();
  Hold(qm::SC_Z);
  Tick();
  EXPECT_EQ(p->ActionState, kActDashing);
  EXPECT_FLOAT_EQ(p->Vel.x, 19.0f) << "dash speed 20 less the dash deceleration";
  EXPECT_EQ(Plays(4), 1);
  Tick();
  EXPECT_FLOAT_EQ(p->Vel.x, 18.8f) << "-0.2 while Z stays held";
  Hold(qm::SC_Z, false);
  // The speed must fall from 18.8 to 14 or less within these six ticks. At the held rate of 0.2 it
  // would take 24, so releasing Z has to brake harder.
  for (int i = 0; i < 6; ++i) Tick();
  EXPECT_EQ(p->ActionState, kActRunning) << "the dash ends at 14 or less";
}

// A slope cell at tile column col of row 7, its surface from (0, top) to (32, end).
CMover* SlopeCell(int col, float top, float end) {
  // Builds the slope by hand from a plain block. The corners are world pixels in the order upper
  // left, lower left, lower right, upper right, so corners 0 and 3 are the two ends of the
  // surface.
  CMover* slope = Block(static_cast<float>(col * 32), 224);
  slope->OnSlope = 1;
  const float pts[4][2] = {{0, top}, {0, 32}, {32, 32}, {32, end}};
  for (int i = 0; i < 4; ++i) {
    slope->Corner[i] = SVector3{slope->Pos.x + pts[i][0], 224 + pts[i][1], 0};
  }
  return slope;
}

TEST_F(Runner, ClimbsASlopeTwoPixelsAboveItsSurfaceAndIsLaunchedOffItsEnd) {
  // The surface goes from y 248 at x 192 to y 240 at x 224, a quarter of a pixel up for each pixel
  // to the right.
  SlopeCell(6, 24, 16);  // rising 8 pixels to the right
  FloorRow(0, 5, 8);
  FloorRow(7, 40, 8);
  CPlayer* p = new CPlayer(RunnerRecord(), 0, 4);
  int placements = 0;
  bool launched = false;
  for (int i = 0; i < 120; ++i) {
    const bool wasOn = p->WasOnSlope;
    Tick();
    // The foot is the point 32 pixels in from the left of the runner, 64 pixels below its top.
    // Slopes are judged by this one point.
    const float foot = p->Pos.x + 32.0f;
    if (p->WasOnSlope) {
      ++placements;
      // With the foot at x 208, for example, the surface is at 248 - 16 * 0.25 = 244.
      const float surface = 248.0f - (foot - 192.0f) * 0.25f;
      // Placed 2 pixels above it; placed in the horizontal pass, it then falls by the
      // half pixel that placing gave its speed.
      const float above = surface - (p->Pos.y + 64.0f);
      EXPECT_TRUE(above == 2.0f || above == 1.5f) << above;
      EXPECT_LT(p->SlopeRise, 0.0f) << "going up";
    } else if (wasOn) {
      // Reached only on the first tick after the slope, because wasOn is read before the tick.
      launched = true;
      EXPECT_EQ(p->JumpState, kJumpRising);
      EXPECT_LT(p->Vel.y, 0.0f) << "off the top of a climb the runner goes up";
    }
  }
  // These two checks keep the test from passing when the runner never touched the slope, as the
  // expectations in the loop would then not run.
  EXPECT_GE(placements, 3);
  EXPECT_TRUE(launched);
  EXPECT_EQ(p->JumpState, kJumpOnGround);
  EXPECT_FLOAT_EQ(p->Pos.y, 192.0f) << "back on the floor beyond";
}

TEST_F(Runner, RisingWithJumpHeldPassesThroughSlopesButNotPlainChips) {
  CMover* slope = Block(32, 96);
  slope->OnSlope = 1;
  const float pts[4][2] = {{0, 0}, {0, 32}, {32, 32}, {32, 0}};
  for (int i = 0; i < 4; ++i) slope->Corner[i] = SVector3{32 + pts[i][0], 96 + pts[i][1], 0};
  Block(200, 0);  // a ceiling over a second runner
  CPlayer* p = new CPlayer(RunnerRecord(), 0, 0);
  CPlayer* q = new CPlayer(RunnerRecord(), 0, 0);
  p->SetPos(8, 86);    // foot at (40, 150), below the slope cell
  // The head is 8 pixels below Pos.y, which is why a runner stopped by a ceiling ending at 32
  // stands at y 24. After steps of 11.5 and 11 it would be at 17.5, so the contact falls on the
  // second tick.
  q->SetPos(176, 40);  // head at 48, below the ceiling's bottom at 32
  for (CPlayer* r : {p, q}) {
    r->SetVel(0, -12);
    // Position, speed and state are set by hand to put both runners in the middle of a jump. The
    // jump button has to be held as well, or the first tick would end the rise.
    r->JumpState = kJumpRising;
  }
  Hold(qm::SC_X);
  for (int i = 0; i < 6; ++i) {
    Tick();
    EXPECT_EQ(p->WasOnSlope, 0) << "tick " << i;
    if (i == 1) {
      EXPECT_FLOAT_EQ(q->Pos.y, 24.0f) << "its top on the ceiling's bottom";
    }
  }
  // Six steps from 11.5 down to 9 add up to 61.5, which takes the foot from 150 to 88.5, above the
  // slope's surface at 96.
  EXPECT_LT(p->Pos.y + 64.0f, 96.0f) << "the foot went up past the slope";
  EXPECT_EQ(q->JumpState, kJumpFalling) << "the ceiling ended the rise";
}

TEST_F(Runner, ContactsHurtAfterTheBlinkAndCollectItems) {
  CPlayer* p = Landed();
  Tick(32);
  EXPECT_GE(p->BlinkTicks, 32) << "a new runner blinks for its first 32 ticks";
  CMover* enemy = Block(p->Pos.x + 16, p->Pos.y + 20, kKindEnemy);
  enemy->HP = 5;
  // Update is called directly with no keys, so the runner alone is advanced and the block stays
  // where the test put it.
  p->Update(NoKeys());
  EXPECT_EQ(p->HP, 2);
  EXPECT_EQ(enemy->HP, 5) << "the enemy is not harmed";
  EXPECT_EQ(Plays(2), 1);
  // The hit restarts the blink from 0, which protects the runner from the contact that still goes
  // on.
  EXPECT_EQ(p->BlinkTicks, 0);
  p->Update(NoKeys());
  EXPECT_EQ(p->HP, 2) << "no harm while blinking";
  EXPECT_EQ(p->Color.ToARGB(), 0xFFFFFFFFu) << "whole on every fourth tick";
  p->Update(NoKeys());
  EXPECT_EQ(p->Color.ToARGB(), 0x64FFFFFFu);
  // The enemy goes away so that the item is the only thing the runner touches from here on.
  delete enemy;

  CMover* item = Block(p->Pos.x + 16, p->Pos.y + 20, kKindItem);
  item->HP = 1;
  item->Score = 50;
  item->Charge = 2;
  item->Explosive = 7;
  // Starts below 128, so that the full gain of 7 from the item shows.
  p->Energy = 100;
  p->Update(NoKeys());
  EXPECT_EQ(item->HP, 0);
  EXPECT_EQ(p->Score, 50);
  // The two hit points left after the enemy plus the item's Charge of 2.
  EXPECT_EQ(p->HP, 4);
  EXPECT_EQ(p->Energy, 107);
  EXPECT_EQ(Plays(5), 1);
}

TEST_F(Runner, AnEnemyShotAfterTheBlinkCostsTheRunnerAndTheShotAHitPoint) {
  CPlayer* p = Landed();
  Tick(32);
  ASSERT_EQ(p->BlinkTicks, 32) << "the blink counts up to 32 and stays";
  CMover* shot = Block(p->Pos.x + 16, p->Pos.y + 20, kKindEnemyShot);
  shot->HP = 1;
  const int hits = Plays(2);
  p->Update(NoKeys());
  EXPECT_EQ(p->HP, 2);
  EXPECT_EQ(shot->HP, 0);
  EXPECT_EQ(p->BlinkTicks, 0);
  EXPECT_EQ(Plays(2), hits + 1);
  // The shot is given its hit point back, so that a second exchange of damage would show on either
  // side.
  shot->HP = 1;
  p->Update(NoKeys());
  EXPECT_EQ(p->HP, 2) << "no harm while blinking";
  EXPECT_EQ(shot->HP, 1);
}

TEST_F(Runner, FallingBelowTheScreenKillsOnceAndThenCountsDeadTicks) {
  CPlayer* p = new CPlayer(RunnerRecord(), 2, 14);  // no floor
  for (int i = 0; i < 40 && p->ActionState != kActDead; ++i) Tick();
  ASSERT_EQ(p->ActionState, kActDead);
  EXPECT_EQ(Plays(10), 1);
  const float y = p->Pos.y;
  Tick(5);
  // The tick of the death counts as the first, and five more follow.
  EXPECT_EQ(p->DeadTicks, 6);
  EXPECT_EQ(Plays(10), 1) << "the death sound plays once";
  EXPECT_FLOAT_EQ(p->Pos.y, y) << "a dead runner no longer moves";
}

TEST_F(Runner, WithoutHitPointsTheRunnerStandsStill) {
  FloorRow(0, 20, 8);
  CPlayer* p = new CPlayer(RunnerRecord(0), 2, 4);
  Tick(10);
  // Still the start position, cell (2, 4): a runner with 0 hit points in its record neither runs
  // nor falls to the floor below.
  EXPECT_FLOAT_EQ(p->Pos.x, 64.0f);
  EXPECT_FLOAT_EQ(p->Pos.y, 128.0f);
}

}  // namespace
