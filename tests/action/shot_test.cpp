// Straight, aimed and homing shots.
#include "action/shot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "action_fixture.h"

namespace {

using action_test::ActionWorld;

// Tests how shots start, steer, hit and leave. Apart from the table of screen bounds and one run
// of whole game ticks, the cases build shots and call Update on them directly with no keys held,
// so speed and position can be checked after a known number of steps. Update answers false when
// the shot is finished. It does not move the draw position, so a case sets that by hand where
// leaving the screen matters.
constexpr float kPi = std::numbers::pi_v<float>;

std::shared_ptr<SShotBlock> Block(float angle, float speed, float accel = 0.0f, int type = 0,
                                  float homingAccel = 0.0f, float homingSpeed = 0.0f) {
  // Angles go in as degrees, while the aimed and homing shots keep theirs in radians. Calls to
  // action_test::Block are qualified because that helper makes a mover, not a settings block.
  auto b = std::make_shared<SShotBlock>();
  b->Angle = angle;
  b->Speed = speed;
  b->Accel = accel;
  b->Type = type;
  b->HomingAccel = homingAccel;
  b->HomingSpeed = homingSpeed;
  return b;
}

class Shots : public ActionWorld {};

TEST_F(Shots, PlayerShotFliesThirtyAPixelsTickUntilPastTheRightEdge) {
  CShot* shot = new CShot(100, 50, 0, 0, 0, 30, 0, kKindPlayerShot);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->HitRect.top, 13);
  EXPECT_FLOAT_EQ(shot->Radius, 30.0f);
  EXPECT_EQ(shot->Glow, 1);
  EXPECT_FLOAT_EQ(shot->UV.u, 96.0f);
  const SKeyState keys = NoKeys();
  EXPECT_TRUE(shot->Update(keys));
  EXPECT_FLOAT_EQ(shot->Pos.x, 130.0f);
  EXPECT_TRUE(shot->Update(keys));
  EXPECT_FLOAT_EQ(shot->Pos.x, 160.0f);
  // The leaving test reads the draw position, which the stage keeps.
  shot->DrawPos.x = 645.0f;
  EXPECT_TRUE(shot->Update(keys));
  shot->DrawPos.x = 645.5f;
  EXPECT_FALSE(shot->Update(keys));
}

TEST_F(Shots, LeavingBoundsDifferByKindOnTheLeftOnly) {
  CShot* enemyShot = new CShot(0, 0, 0, 0, kKindEnemyShot, Block(0, 0));
  CShot* playerShot = new CShot(0, 0, 0, 0, 0, 30, 0, kKindPlayerShot);
  struct Case {
    float x, y;
    bool enemyOut, playerOut;
  } cases[] = {
      {-5, 0, false, false},    {-5.5f, 0, true, false}, {-197, 0, true, false},
      {-197.5f, 0, true, true}, {645, 0, false, false},  {645.5f, 0, true, true},
      {0, -5.5f, true, true},   {0, 485, false, false},  {0, 485.5f, true, true},
  };
  // The margin of 5 widens a 640 by 480 screen, and a point exactly on the limit is still in: 645
  // stays, 645.5 is out. On the left a player's shot is kept down to -197, which is 192 pixels
  // beyond the enemy limit of -5.
  for (const Case& c : cases) {
    enemyShot->DrawPos = playerShot->DrawPos = SVector2{c.x, c.y};
    EXPECT_EQ(enemyShot->IsOut(5), c.enemyOut) << c.x << "," << c.y;
    EXPECT_EQ(playerShot->IsOut(5), c.playerOut) << c.x << "," << c.y;
  }
}

TEST_F(Shots, EnemyShotAngleTurnsCounterClockwiseOnTheScreen) {
  CShot* up = new CShot(100, 100, 0, 0, kKindEnemyShot, Block(90, 4));
  CShot* left = new CShot(100, 100, 0, 0, kKindEnemyShot, Block(180, 4));
  // Centred on the firing point.
  EXPECT_FLOAT_EQ(up->Pos.x, 84.0f);
  EXPECT_FLOAT_EQ(up->Pos.y, 84.0f);
  EXPECT_FLOAT_EQ(up->UV.u, 64.0f);
  EXPECT_FLOAT_EQ(up->Radius, 5.0f);
  const SKeyState keys = NoKeys();
  up->Update(keys);
  left->Update(keys);
  EXPECT_NEAR(up->Pos.x, 84.0f, 1e-4);
  // Screen y grows downward, so 90 degrees at speed 4 takes y from 84 to 80.
  EXPECT_NEAR(up->Pos.y, 80.0f, 1e-4);
  EXPECT_NEAR(left->Pos.x, 80.0f, 1e-4);
  EXPECT_NEAR(left->Pos.y, 84.0f, 1e-4);
}

TEST_F(Shots, SlowMotionSlowsEnemyShotsForGoodAndPlayerShotsNotAtAll) {
  CShot* enemy = new CShot(100, 100, 0, 0, kKindEnemyShot, Block(180, 4));
  CShot* player = new CShot(100, 100, 0, 0, 0, 30, 0, kKindPlayerShot);
  const SKeyState keys = NoKeys();
  G().TimeScale = 0.2f;
  for (int i = 0; i < 5; ++i) {
    enemy->Update(keys);
    player->Update(keys);
  }
  G().TimeScale = 1.0f;
  enemy->Update(keys);
  // The scale multiplies the stored speed on each slowed tick, and setting it back to 1 does not
  // restore it: 4 x 0.2^5 = 0.00128. The sign is dropped because the shot flies left.
  EXPECT_NEAR(std::fabs(enemy->Vel.x), 4.0f * std::pow(0.2f, 5.0f), 1e-6);
  EXPECT_FLOAT_EQ(player->Vel.x, 30.0f);
}

// The direction is fixed at construction and replaces the block's 90 degrees. With offsets of 200
// and 16 the angle is about 0.08 radians and the velocity about (4.98, 0.40).
TEST_F(Shots, AimedShotFliesAtWhereItsTargetStoodWhenFired) {
  CMover* target = action_test::Block(300, 116, kKindPlayer);
  CAiming* shot = new CAiming(116, 116, 0, 0, target, kKindEnemyShot, Block(90, 5));
  // From its top-left corner (100, 100) to the target's (300, 116).
  const float angle = std::atan2(16.0f, 200.0f);
  EXPECT_NEAR(shot->Angle, angle, 1e-6);
  EXPECT_NEAR(shot->Vel.x, std::cos(angle) * 5.0f, 1e-5);
  EXPECT_NEAR(shot->Vel.y, std::sin(angle) * 5.0f, 1e-5);
  target->SetPos(0, 0);  // it moves away; the shot does not turn
  shot->Update(NoKeys());
  EXPECT_NEAR(shot->Vel.y, std::sin(angle) * 5.0f, 1e-5);
}

TEST_F(Shots, AxisHomingChangesItsSpeedByTwiceTheHomingAccelerationPerAxis) {
  CMover* target = action_test::Block(400, 300, kKindPlayer);
  CHorming* shot =
      new CHorming(116, 116, 0, 0, target, kKindEnemyShot, Block(0, 0, 0, kShotAxisAccel, 0.1f, 0));
  const SKeyState keys = NoKeys();
  for (int i = 1; i <= 3; ++i) {
    // The target lies to the right and below, so both axes gain 2 x 0.1 a tick: 0.2, 0.4, 0.6.
    EXPECT_TRUE(shot->Update(keys));
    EXPECT_NEAR(shot->Vel.x, 0.2f * i, 1e-5);
    EXPECT_NEAR(shot->Vel.y, 0.2f * i, 1e-5);
  }
}

TEST_F(Shots, TurningHomingNeverEndsATickPastItsTargetFromBelow) {
  // Target straight below (angle pi/2); the shot starts pointing right (angle 0).
  CMover* target = action_test::Block(100, 2000, kKindPlayer);
  CHorming* shot =
      new CHorming(116, 116, 0, 0, target, kKindEnemyShot, Block(0, 0, 0, kShotTurning, 0, 1));
  const SKeyState keys = NoKeys();
  float previous = shot->Angle;
  for (int i = 0; i < 60; ++i) {
    shot->DrawPos = SVector2{shot->Pos.x, 100};  // kept on the screen
    shot->Update(keys);
    // The target's direction is measured again from where the shot stands after its move. The shot
    // may not point past it, and it may swing back by at most 0.05 radians in a tick.
    const float g = std::atan2(target->Pos.y - shot->Pos.y, target->Pos.x - shot->Pos.x);
    EXPECT_LE(shot->Angle, g + 1e-5f) << "tick " << i;
    EXPECT_GE(shot->Angle, previous - 0.05f - 1e-5f);
    previous = shot->Angle;
  }
  EXPECT_NEAR(shot->Angle, kPi / 2, 0.06);
  EXPECT_NEAR(shot->Vel.x, std::cos(shot->Angle), 1e-5);
}

TEST_F(Shots, ReaimingHomingShotHitsItsTargetAndLeaves) {
  CMover* player = action_test::Block(300, 100, kKindPlayer);
  player->HP = 3;
  player->Radius = 10;
  CHorming* shot =
      new CHorming(116, 116, 0, 0, player, kKindEnemyShot, Block(0, 0, 0, kShotReaim, 0, 8));
  ASSERT_NE(shot, nullptr);
  const int before = Plays(2);
  // At speed 8 the 200 pixels to the target take about 25 ticks, so 40 leave room for the hit and
  // the removal.
  Tick(40);
  EXPECT_EQ(Count(kKindEnemyShot), 0);
  EXPECT_EQ(player->HP, 2);
  EXPECT_EQ(Plays(2), before + 1);
}

TEST_F(Shots, PlayerHomingShotTakesEnemiesButNotThePlayer) {
  CMover* player = action_test::Block(100, 100, kKindPlayer);
  CMover* enemy = action_test::Block(100, 100, kKindEnemy);
  player->HP = enemy->HP = 3;
  auto* shot = new CHorming(116, 116, 0, 0, nullptr, kKindPlayerShot, Block(0, 0));
  // No target is given and both movers overlap the shot, so its kind alone decides who is hit.
  // False means the hit used the shot up.
  EXPECT_FALSE(shot->Update(NoKeys()));
  EXPECT_EQ(player->HP, 3);
  EXPECT_EQ(enemy->HP, 2);
}

}  // namespace
