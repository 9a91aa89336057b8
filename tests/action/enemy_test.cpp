// Enemies and their timed action lists.
#include "action/enemy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "action/point.h"
#include "action/shot.h"
#include "action_fixture.h"

namespace {

using action_test::ActionWorld;

// An enemy record with hit points, kill score, a 32 x 32 box, radius 10 and the actions.
std::vector<std::string> EnemyRecord(std::vector<std::string> actions, int hp = 5, int kill = 0,
                                     int gravity = 0) {
  std::vector<std::string> r = {"#0",
                                "bat",
                                std::to_string(hp),
                                std::to_string(kill),
                                "32,32",
                                "0,0,32,32",
                                "10",
                                std::to_string(gravity),
                                "2",
                                "3"};
  r.insert(r.end(), actions.begin(), actions.end());
  return r;
}

class Enemies : public ActionWorld {
 protected:
  // An enemy at (x, y) seen at its own place (the stage's camera at 0).
  CEnemy* Make(std::vector<std::string> actions, float x = 400, float y = 200, int hp = 5,
               int kill = 0, int gravity = 0) {
    CEnemy* e = new CEnemy(EnemyRecord(std::move(actions), hp, kill, gravity), static_cast<int>(x),
                           static_cast<int>(y), &camera);
    EXPECT_NE(e, nullptr);
    return e;
  }
  // The x steps the enemy makes over n of its own ticks.
  std::vector<float> Steps(CEnemy* e, int n) {
    std::vector<float> steps;
    const SKeyState keys = NoKeys();
    for (int i = 0; i < n; ++i) {
      const float x = e->Pos.x;
      e->Move(keys);
      steps.push_back(e->Pos.x - x);
    }
    return steps;
  }
  SVector3 camera;
};

TEST_F(Enemies, RecordGivesTheLookAndOneTimerPerAction) {
  CEnemy* e = Make({"0,100,1,0,0,0,0,-3", "5,20,1,1,1,0,4,90,0,0,0,0"}, 640, 96, 7, 2500);
  EXPECT_EQ(e->Kind, kKindEnemy);
  EXPECT_EQ(e->Layer, 1);
  EXPECT_EQ(e->Name, "bat");
  EXPECT_EQ(e->HP, 7);
  EXPECT_EQ(e->KillScore, 2500);
  EXPECT_FLOAT_EQ(e->Radius, 10.0f);
  ASSERT_EQ(e->Actions.size(), 2u);
  EXPECT_EQ(e->ActionTimers, (std::vector<float>{0, 0}));
  EXPECT_EQ(e->Actions[0]->ActionType, 0);
  EXPECT_FLOAT_EQ(e->Actions[0]->VelAdd.x, -3.0f);
  EXPECT_EQ(e->Actions[1]->Looping, 1);
  EXPECT_FLOAT_EQ(e->Actions[1]->ShotBlock->Speed, 4.0f);
  EXPECT_FLOAT_EQ(e->Actions[1]->ShotBlock->Angle, 90.0f);
  EXPECT_EQ(e->Active, 0);
}

TEST_F(Enemies, WaitsUntilItScrollsInAndStaysUntilFarPastTheRightEdge) {
  CEnemy* e = Make({"0,100,1,0,0,0,0,-3"}, 700, 200, 5, 0, 1);
  const SKeyState keys = NoKeys();
  e->Move(keys);
  EXPECT_EQ(e->Active, 0);
  EXPECT_FLOAT_EQ(e->Pos.x, 700.0f) << "no move, no fall, no timer";
  EXPECT_FLOAT_EQ(e->Pos.y, 200.0f);
  EXPECT_FLOAT_EQ(e->ActionTimers[0], 0.0f);
  e->DrawPos.x = 842;
  EXPECT_TRUE(e->Update(keys));
  e->DrawPos.x = 842.5f;
  EXPECT_FALSE(e->Update(keys));
  e->DrawPos.x = 640;
  e->Move(keys);
  EXPECT_EQ(e->Active, 1);
  EXPECT_FLOAT_EQ(e->Pos.x, 697.0f);
}

TEST_F(Enemies, ActionWindowsRunOnTheirTicks) {
  struct Case {
    const char* line;
    int ticks;
    std::vector<float> steps;
  } cases[] = {
      // Timer 1 to 100 inside the window, then still.
      {"0,100,1,0,0,0,0,-3", 4, {-3, -3, -3, -3}},
      // Every third tick of the window: d = 3 and 6 (the first tick already has d = 1).
      {"0,100,3,0,0,0,0,-3", 7, {0, 0, -3, 0, 0, -3, 0}},
      // Start 5: quiet until the timer reaches it.
      {"5,100,1,0,0,0,0,-3", 6, {0, 0, 0, 0, -3, -3}},
      // A looping window of start 5, end 20 runs at d = 0..20, then 4 quiet ticks.
      {"5,20,1,1,0,0,0,-3", 30, {0,  0,  0,  0,  -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3,
                                 -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, 0,  0,  0,  0,  -3}},
      // Start = end with looping never restarts.
      {"3,3,2,1,0,0,0,-3", 8, {0, 0, -3, 0, -3, 0, -3, 0}},
  };
  for (const Case& c : cases) {
    CEnemy* e = Make({c.line}, 100);
    e->Active = 1;
    EXPECT_EQ(Steps(e, c.ticks), c.steps) << c.line;
    delete e;
  }
  CEnemy* once = Make({"0,100,1,0,0,0,0,-3"}, 1000);
  once->Active = 1;
  const std::vector<float> steps = Steps(once, 102);
  EXPECT_FLOAT_EQ(once->Pos.x, 700.0f) << "100 ticks of 3 to the left";
  EXPECT_FLOAT_EQ(steps.back(), 0.0f);
}

TEST_F(Enemies, HalfSpeedRunsTheSameDTwice) {
  CEnemy* e = Make({"0,100,1,0,0,0,0,-3"}, 100);
  e->Active = 1;
  G().TimeScale = 0.5f;
  // Timers 0.5 (d 0), 1.0 (d 1), 1.5 (d 1): the action runs on all three, at half speed.
  EXPECT_EQ(Steps(e, 3), (std::vector<float>{-1.5f, -1.5f, -1.5f}));
  G().TimeScale = 1.0f;
}

TEST_F(Enemies, PolarMotionReplacesTheTicksHorizontalSpeedAndWaveAxesNeedAnAmplitude) {
  // A push of 5 to the right, then polar speed 4 at 90 degrees: straight up.
  CEnemy* up = Make({"0,100,1,0,0,0,0,5,0", "0,100,1,0,0,0,0,0,0,0,0,0,4,90,0,1"});
  up->Active = 1;
  up->Move(NoKeys());
  EXPECT_NEAR(up->Vel.x, 0.0f, 1e-5);
  EXPECT_NEAR(up->Vel.y, -4.0f, 1e-5);
  // A wave with amplitude only in y, frequency 0.5: sin(d * 0.5) * 2 at d = 1.
  CEnemy* wave = Make({"0,100,1,0,0,0,0,0,0,0,2,0.5,0,0,1,0"});
  wave->Active = 1;
  wave->Move(NoKeys());
  EXPECT_NEAR(wave->Vel.y, std::sin(0.5f) * 2.0f, 1e-5);
  EXPECT_FLOAT_EQ(wave->Vel.x, 0.0f) << "an axis with amplitude 0 is skipped";
}

TEST_F(Enemies, GravityAccumulatesWhileTheVelocityIsRebuilt) {
  CEnemy* e = Make({}, 100, 0, 5, 0, 1);
  e->Active = 1;
  const SKeyState keys = NoKeys();
  for (float fall : {0.5f, 1.0f, 1.5f}) {
    const float y = e->Pos.y;
    e->Move(keys);
    EXPECT_FLOAT_EQ(e->Pos.y - y, fall);
  }
}

TEST_F(Enemies, ShotWindowsFireOnceEachAndAimedShotsNeedAPlayer) {
  CEnemy* once = Make({"0,10,1,0,1,0,4,180,0,0,0,0"});
  once->Active = 1;
  const SKeyState keys = NoKeys();
  for (int i = 0; i < 12; ++i) once->Move(keys);
  EXPECT_EQ(Count(kKindEnemyShot), 1);
  EXPECT_EQ(Plays(9), 1);
  delete once;
  for (CShot* s : All<CShot>()) delete s;

  // A looping window of 0 to 10 fires once per 10 timer units.
  CEnemy* looping = Make({"0,10,1,1,1,0,4,180,0,0,0,0"});
  looping->Active = 1;
  for (int i = 0; i < 30; ++i) looping->Move(keys);
  EXPECT_EQ(Count(kKindEnemyShot), 3);
  delete looping;
  for (CShot* s : All<CShot>()) delete s;

  // An aimed shot without a player fires nothing, though it sounds.
  CEnemy* aiming = Make({"0,10,1,0,1,0,4,0,0,1,0,0"}, 400, 200);
  aiming->Active = 1;
  const int sounds = Plays(9);
  for (int i = 0; i < 3; ++i) aiming->Move(keys);
  EXPECT_EQ(Count(kKindEnemyShot), 0);
  EXPECT_EQ(Plays(9), sounds + 1);
}

TEST_F(Enemies, AnAimedShotFromTheLeftEdgeOfTheBoxHeadsForThePlayer) {
  CMover* player = action_test::Block(100, 184, kKindPlayer);
  CEnemy* e = Make({"0,10,1,0,1,0,6,0,0,1,0,0"}, 400, 200);
  e->Active = 1;
  e->Move(NoKeys());
  const std::vector<CAiming*> shots = All<CAiming>();
  ASSERT_EQ(shots.size(), 1u);
  // The origin is the middle of the box's left edge (400, 216), the shot centred on it.
  EXPECT_FLOAT_EQ(shots[0]->Pos.x, 384.0f);
  EXPECT_FLOAT_EQ(shots[0]->Pos.y, 200.0f);
  EXPECT_EQ(shots[0]->TargetMover, player);
  EXPECT_NEAR(shots[0]->Vel.x, -6.0f * std::cos(std::atan2(16.0f, 284.0f)), 1e-4);
  EXPECT_LT(shots[0]->Vel.x, 0.0f);
  EXPECT_LT(shots[0]->Vel.y, 0.0f);
}

TEST_F(Enemies, PlayerShotsTakeHitPointsAndADeathReleasesPoints) {
  CMover* player = action_test::Block(0, 0, kKindPlayer);
  CEnemy* e = Make({}, 400, 200, 2, 2500);
  ASSERT_NE(player, nullptr);
  // Two player shots on the enemy in the same tick take two hit points.
  for (int i = 0; i < 2; ++i) new CShot(400, 200, 0, 0, 0, 0, 0, kKindPlayerShot);
  const SKeyState keys = NoKeys();
  EXPECT_FALSE(e->Update(keys));
  EXPECT_EQ(e->HP, 0);
  EXPECT_EQ(Plays(2), 2);
  EXPECT_EQ(Plays(1), 1);
  EXPECT_EQ(Count(kKindEffect), 1);
  const std::vector<CPoint*> points = All<CPoint>();
  ASSERT_EQ(points.size(), 2u) << "2500 / 1000 points";
  EXPECT_FLOAT_EQ(points[0]->Vel.x, 20.0f);
  EXPECT_FLOAT_EQ(points[1]->Vel.x, 18.0f);
  // Both from the box's centre, flying to the player once attracted.
  EXPECT_FLOAT_EQ(points[0]->Pos.x, 416.0f);
  EXPECT_FLOAT_EQ(points[1]->Pos.y, 216.0f);
  EXPECT_EQ(points[0]->TargetMover, player);
  delete e;

  CEnemy* cheap = Make({}, 400, 200, 0, 999);
  EXPECT_FALSE(cheap->Update(keys));
  EXPECT_EQ(All<CPoint>().size(), 2u) << "below 1000 releases none";
}

TEST_F(Enemies, AnIntervalOfZeroRunsOnEveryTickInsteadOfDividing) {
  qm::LogCapture log;
  CEnemy* e = Make({"0,100,0,0,0,0,0,-3"}, 100);
  EXPECT_NE(log.Text().find("interval 0"), std::string::npos);
  e->Active = 1;
  EXPECT_EQ(Steps(e, 2), (std::vector<float>{-3, -3}));
}

TEST_F(Enemies, ActionLinesOfFewerThanFiveValuesAreLeftOut) {
  qm::LogCapture log;
  // A table file that ends in a line feed gives its last record an empty last line.
  CEnemy* e = Make({"0,100,1,0,0,0,0,-3", "1,2,3", ""});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Actions.size(), 1u);
  EXPECT_EQ(e->ActionTimers.size(), 1u);
  EXPECT_NE(log.Text().find("\"1,2,3\" holds 3 values"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find("interval 0"), std::string::npos) << "no word of the empty line";
}

TEST_F(Enemies, AHugeKillScoreReleasesWhatThePoolHolds) {
  CEnemy* e = Make({}, 400, 200, 0, INT32_MAX);
  const int free = G().Tasks->GetNumFreeTask();
  EXPECT_FALSE(e->Update(NoKeys()));
  EXPECT_EQ(G().Tasks->GetNumFreeTask(), 0);
  EXPECT_EQ(Count(kKindScorePoint), free - 1) << "every slot but the explosion's";
}

TEST_F(Enemies, AHitBoxOfFarEdgesReleasesItsPointsAtItsTrueCentre) {
  std::vector<std::string> record = EnemyRecord({}, 0, 1000);
  record[5] = "2000000000,0,2000000000,32";
  CEnemy* e = new CEnemy(record, 0, 0, &camera);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->Update(NoKeys()));
  const std::vector<CPoint*> points = All<CPoint>();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_FLOAT_EQ(points[0]->Pos.x, 2.0e9f);
  EXPECT_FLOAT_EQ(points[0]->Pos.y, 16.0f);
}

TEST_F(Enemies, AHomingShotSteersByItsActionAfterTheEnemyIsGone) {
  CMover* player = action_test::Block(100, 400, kKindPlayer);
  // Type 2, re-aimed every tick at homing speed 3.
  CEnemy* e = Make({"0,10,1,0,1,0,4,180,0,2,0,3"}, 400, 200);
  e->Active = 1;
  e->Move(NoKeys());
  const std::vector<CHorming*> shots = All<CHorming>();
  ASSERT_EQ(shots.size(), 1u);
  delete e;
  CHorming* shot = shots[0];
  shot->DrawPos = SVector2{200, 200};
  Tick();
  ASSERT_EQ(All<CHorming>().size(), 1u);
  EXPECT_NEAR(std::hypot(shot->Vel.x, shot->Vel.y), 3.0f, 1e-4);
  EXPECT_LT(shot->Vel.x, 0.0f);
  EXPECT_GT(shot->Vel.y, 0.0f) << "toward the runner, below and to the left";
  delete player;
}

TEST_F(Enemies, AShortRecordReadsAsZeroWithOneLogLine) {
  qm::LogCapture log;
  CEnemy* e = new CEnemy({"#0", "stub"}, 10, 20, &camera);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->HP, 0);
  EXPECT_TRUE(e->Actions.empty());
  EXPECT_NE(log.Text().find("stub"), std::string::npos);
}

}  // namespace
