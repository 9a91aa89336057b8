// Score points: released by a dying enemy, attracted by a dash, collected by the player.
#include "action/point.h"

#include <gtest/gtest.h>

#include <cmath>

#include "action/player.h"
#include "action_fixture.h"

namespace {

using action_test::ActionWorld;

class Points : public ActionWorld {};

TEST_F(Points, AFreePointSlowsByItsReleaseAccelerationAndStops) {
  CPoint* point = new CPoint(100, 100, 0, 0, 0, 20, -0.1f, kKindScorePoint, nullptr);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->Score, 1000);
  EXPECT_EQ(point->HP, 1);
  const SKeyState keys = NoKeys();
  point->Move(keys);
  EXPECT_NEAR(point->Pos.x, 119.9f, 1e-4);
  point->Move(keys);
  EXPECT_NEAR(point->Pos.x, 139.7f, 1e-4);
  for (int i = 2; i < 200; ++i) point->Move(keys);
  EXPECT_NEAR(point->Vel.x, 0.0f, 1e-3) << "stops after 200 ticks";
  point->Move(keys);
  EXPECT_LT(point->Vel.x, 0.0f) << "then drifts back";
}

TEST_F(Points, AnAttractedPointHomesFasterEveryTickAndIsNeverLost) {
  CMover* target = action_test::Block(1000, 88, kKindPlayer);  // centre (1016, 104)
  CPoint* point = new CPoint(100, 92, 0, 0, 0, 20, -0.1f, kKindScorePoint, target);
  point->Attract(nullptr);  // flies to its own target, whoever calls
  const SKeyState keys = NoKeys();
  float x = point->Pos.x;
  for (int i = 1; i <= 3; ++i) {
    point->Move(keys);
    // The homing speed is 10 plus 0.2 for every tick, less the release acceleration of 0.1: steps
    // of 10.1, 10.3 and 10.5.
    EXPECT_NEAR(point->Pos.x - x, 10.0f + 0.2f * i - 0.1f, 1e-3) << "tick " << i;
    EXPECT_NEAR(point->Pos.y, 92.0f, 1e-3) << "its centre is level with the target's";
    x = point->Pos.x;
  }
  // Far beyond the left and bottom limits, where an unattracted point would count as out.
  point->DrawPos = SVector2{-5000, 9000};
  EXPECT_TRUE(point->Update(keys));
  EXPECT_FALSE(point->IsOut(5));
}

// The margin of 5 is itself still inside: -5 and 485 stay, half a pixel more is out. To the right
// there is no limit.
TEST_F(Points, LeavingIsJudgedOnTheLeftTopAndBottomOnly) {
  CPoint* point = new CPoint(0, 0, 0, 0, 0, 0, 0, kKindScorePoint, nullptr);
  struct Case {
    float x, y;
    bool out;
  } cases[] = {{-5, 0, false},   {-5.5f, 0, true}, {100000, 0, false},
               {0, -5.5f, true}, {0, 485, false},  {0, 485.5f, true}};
  for (const Case& c : cases) {
    point->DrawPos = SVector2{c.x, c.y};
    EXPECT_EQ(point->IsOut(5), c.out) << c.x << "," << c.y;
  }
}

TEST_F(Points, ThePlayerCollectsAPointWithin30PixelsAndADashAttractsEveryPoint) {
  CPlayer* player = new CPlayer(action_test::RunnerRecord(), 0, 0);
  ASSERT_NE(player, nullptr);
  // Player centre (32, 36); points are 24 pixels wide, so their centre is Pos + 12.
  CPoint* near = new CPoint(32 + 29 - 12, 36 - 12, 0, 0, 0, 0, 0, kKindScorePoint, player);
  CPoint* far = new CPoint(32 + 31 - 12, 36 - 12, 0, 0, 0, 0, 0, kKindScorePoint, player);
  const int before = Plays(5);
  // Both points are level with the player's centre, so their distances are exactly 29 and 31,
  // either side of the limit.
  player->Update(NoKeys());
  EXPECT_EQ(near->HP, 0);
  EXPECT_EQ(far->HP, 1);
  EXPECT_EQ(player->Score, 1000);
  EXPECT_EQ(Plays(5), before + 1);

  CPoint* away = new CPoint(600, 400, 0, 0, 0, 0, 0, kKindScorePoint, player);
  EXPECT_EQ(away->Attracted, 0);
  Hold(qm::SC_Z);
  Tick();
  EXPECT_EQ(away->Attracted, 1) << "a dash attracts every point on the map";
  CPoint* later = new CPoint(500, 100, 0, 0, 0, 0, 0, kKindScorePoint, player);
  // Z is still held here, so a continuing dash does not attract again; the press that starts it
  // does.
  Tick();
  EXPECT_EQ(later->Attracted, 0) << "a point released after the dash starts unattracted";
}

}  // namespace
