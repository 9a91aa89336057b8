// The action stage built from a small Stage.bin record and run tick by tick headless.
#include "action/stage_act.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "action/enemy.h"
#include "action/player.h"
#include "action/shot.h"
#include "action/status.h"
#include "action_fixture.h"
#include "engine/input.h"
#include "game/screen.h"
#include "game/stage.h"
#include "platform/script_host.h"
#include "puzzle/item.h"
#include "puzzle/map_chip.h"
#include "ui/background.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

using ::testing::HasSubstr;

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A 4 x 4 sheet: chip 1 a wall, chip 4 a slope rising 8 pixels to the right.
const char* const kMap =
    "#0\nsheet\n7\n4,4\n0,1,0,0\n0,0,0,0\n0,0,0,0\n0,0,0,0\n"
    "0,0,0,0\n0,0,0,0\n0,0,0,0\n0,0,0,0\n0,40,0,64,32,64,32,32\n";

// A map 30 wide and 10 high: a floor of walls on row 8 (except the slope chip at
// column 6 of row 7), an enemy at (10, 5) and an item at (12, 6).
std::vector<std::string> StageRecord(bool floor = true) {
  // In order: the row mark, the map definition, a name, the map size in cells, a pair these tests
  // leave alone, the Player.bin record, the runner's start cell, and the backgrounds parted by a
  // slash.
  std::vector<std::string> r = {"#0",  "0", "test", "30,10",
                                "1,0", "0", "2,4",  "0,0,2,0,4/0,0,1,1,8"};
  for (int row = 0; row < 10; ++row) {
    std::vector<std::string> cells(30, "0");
    if (row == 8 && floor) cells.assign(30, "1");
    if (row == 7) cells[6] = "4";
    std::string line;
    for (size_t c = 0; c < cells.size(); ++c) line += (c ? "," : "") + cells[c];
    r.push_back(line);
  }
  for (int row = 0; row < 10; ++row) {
    // Two numbers per cell, so column c sits at 2c and 2c + 1. The enemy pair (1, 1) of column 10
    // is at 20 and 21, the item pair (2, 1) of column 12 at 24 and 25.
    std::vector<std::string> pairs(60, "0");
    if (row == 5) {
      pairs[20] = "1";
      pairs[21] = "1";
    }
    if (row == 6) {
      pairs[24] = "2";
      pairs[25] = "1";
    }
    std::string line;
    for (size_t c = 0; c < pairs.size(); ++c) line += (c ? "," : "") + pairs[c];
    r.push_back(line);
  }
  r.push_back("bat,0,0,0,0,0,0,0,0");
  r.push_back("gem,0,0,0,0,0,255,255,255");
  return r;
}

// An enemy that fires an aimed shot at once and drifts left.
const char* const kEnemy =
    "#0\nbat\n1\n2500\n32,32\n0,0,32,32\n10\n0\n2\n3\n0,200,1,1,1,0,4,0,0,1,0,0\n"
    "0,1000,1,0,0,0,0,-1\n";
const char* const kItem = "#0\ngem\n300\n1\n5\n0\n32,32\n0,0,32,32\n10\n1\n0\n8\n0\n";

class ActionStage : public ::testing::Test {
 protected:
  // The game with the action stage of Stage.bin record stageNo at index 5, entered.
  void Build(const std::vector<std::string>& record = StageRecord(), int stageNo = 0) {
    // The files have to be in place before Make, which loads the tables from them. A test that
    // wants another map or runner therefore passes a record or changes runner before calling this.
    h.WriteEffects();
    h.Write("script/Map.bin", kMap);
    h.Write("script/Stage.bin", Join(record));
    h.Write("script/Player.bin", Join(runner));
    h.Write("script/Enemy.bin", kEnemy);
    h.Write("script/Item.bin", kItem);
    CACTGame& g = h.Make();
    // Some tests build several games in a row, and the pointers from the game before are dead by
    // then.
    scripted.clear();
    // Five stages take the indexes 0 to 4, so that the action stage lands on 5. Quitting and death
    // lead to 0, the goal to 4 and the pause menu to FirstTitle.
    for (const char* name : {"logo", "title", "event0", "event1", "after goal"}) {
      auto* s = new CScriptedStage(name);
      g.Stages.push_back(s);
      scripted.push_back(s);
    }
    g.FirstTitle = 1;
    stage = new CStageACT(stageNo);
    g.Stages.push_back(stage);
    // This counter outlives a game, so a value left by an earlier test would shift the ticks on
    // which the trails step.
    ActionTrailCounter() = 0;
    g.ChangeStage(5);
  }
  void TearDown() override { h.game.reset(); }

  CACTGame& G() { return *h.game; }
  CPlayer* P() { return stage->Player; }
  // A tick and its frame, as the main loop runs them.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // The move comes before the draw, so a frame shows the state after its tick.
      G().Move();
      G().Draw();
    }
  }
  void Hold(uint8_t code, bool down = true) { h.input.Press(code, down); }
  // A press: up long enough for the next tick to see it pressed.
  void Tap(uint8_t code) {
    Hold(code);
    Tick();
    // A press right after a release counts as held, so two ticks with the key up are needed for
    // the next Tap to be noticed.
    Hold(code, false);
    Tick(2);
  }
  int Count(int kind) { return action_test::CountOfKind(kind); }
  template <class T>
  std::vector<T*> All() {
    return action_test::AllOf<T>();
  }
  int Plays(int n) const { return h.Plays(n); }
  std::string Replay() const { return ReadFileText(h.dir.path + "data/replay.bin"); }
  std::string Report() const { return ReadFileText(h.ReportPath()); }

  HeadlessGame h;
  std::vector<CScriptedStage*> scripted;
  CStageACT* stage = nullptr;
  std::vector<std::string> runner = action_test::RunnerRecord();  // Player.bin record 0
};

TEST(ActionStageName, TheConstructorNamesTheActionStage) {
  const CStageACT action(3);
  EXPECT_EQ(action.StageNo, 3);
  EXPECT_EQ(action.Name, "\x83\x41\x83\x4e\x83\x56\x83\x87\x83\x93")
      << "the action stage's name in Shift-JIS";
  EXPECT_EQ(action.Paused, 0);
  EXPECT_TRUE(action.ItemRecords.empty());
}

TEST_F(ActionStage, InitBuildsTheStageFromItsRecord) {
  Build();
  EXPECT_EQ(G().CurrentStage, 5);
  EXPECT_EQ(stage->Name, "\x83\x41\x83\x4e\x83\x56\x83\x87\x83\x93");
  EXPECT_FLOAT_EQ(stage->MapSize.x, 30.0f);
  EXPECT_EQ(stage->ChipLayer.GetSize(), std::make_pair(30, 10));
  EXPECT_EQ(stage->ChipLayer.GetCell(0, 8), std::vector<int>{1});
  EXPECT_TRUE(stage->ChipLayer.GetCell(0, 0).empty()) << "chip 0 is not stored";
  EXPECT_EQ(stage->ObjectLayer.GetCell(10, 5), (std::vector<int>{1, 1}));
  ASSERT_EQ(stage->EnemyRecords.size(), 1u);
  ASSERT_EQ(stage->ItemRecords.size(), 1u);
  EXPECT_EQ(stage->MapData, G().MapDefs[0]);
  EXPECT_EQ(stage->Time, 10000);
  EXPECT_EQ(stage->Frame, 0);

  ASSERT_NE(P(), nullptr);
  EXPECT_FLOAT_EQ(P()->Pos.x, 64.0f);
  // Only the first 26 of the 30 columns are laid out, 260 chips in all. The enemy in column 10 and
  // the item in column 12 are within them and so exist from the start.
  EXPECT_FLOAT_EQ(P()->Pos.y, 128.0f);
  // Chips only for the first 26 columns, column by column, each followed by its object.
  EXPECT_EQ(Count(kKindWall) + Count(kKindFloor), 26 * 10);
  const std::vector<CEnemy*> enemies = All<CEnemy>();
  ASSERT_EQ(enemies.size(), 1u);
  EXPECT_FLOAT_EQ(enemies[0]->Pos.x, 320.0f);
  EXPECT_FLOAT_EQ(enemies[0]->Pos.y, 160.0f);
  EXPECT_EQ(enemies[0]->CameraRef, &P()->Camera);
  EXPECT_EQ(enemies[0]->Actions.size(), 2u) << "Enemy.bin's closing line feed adds none";
  const std::vector<CItem*> items = All<CItem>();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->Score, 300);
  EXPECT_EQ(items[0]->Kind, kKindItem);

  // The slope chip carries its piece in world pixels.
  CMapChip* slope = nullptr;
  // The chip is looked up by its home, cell (6, 7) at 32 pixels each.
  for (CMapChip* chip : All<CMapChip>())
    if (chip->Home.x == 192.0f && chip->Home.y == 224.0f) slope = chip;
  ASSERT_NE(slope, nullptr);
  EXPECT_EQ(slope->Kind, kKindWall);
  EXPECT_EQ(slope->OnSlope, 1);
  // The sheet's slope line starts at y 40, which is 8 pixels below the top of sheet row 1, so this
  // corner is at 224 + 8. Its other end is at 32, the top of the row, which gives 224.
  EXPECT_FLOAT_EQ(slope->Corner[0].y, 232.0f);
  EXPECT_FLOAT_EQ(slope->Corner[3].x, 224.0f);
  EXPECT_FLOAT_EQ(slope->Corner[3].y, 224.0f);
  EXPECT_FLOAT_EQ(slope->UV.u, 0.0f) << "chip 4 of a 4-row table is cell (0, 1)";
  EXPECT_FLOAT_EQ(slope->UV.v, 32.0f);

  ASSERT_EQ(stage->Backgrounds.size(), 2u);
  EXPECT_FLOAT_EQ(stage->Backgrounds[0]->Parallax, 2.0f);
  ASSERT_NE(stage->Fade, nullptr);
  EXPECT_EQ(stage->Fade->Layer, 9);
  EXPECT_EQ(Count(kKindShadow1), 10);
  EXPECT_EQ(Count(kKindShadow2), 10);
  ASSERT_NE(stage->Status, nullptr);
  EXPECT_EQ(stage->Status->Target, P());
  ASSERT_NE(stage->ScoreLabel, nullptr);
  EXPECT_STREQ(stage->ScoreLabel->Text, "SCORE");
  ASSERT_NE(stage->Ready, nullptr);
  for (int i = 0; i < stage->Ready->GlyphCount(); ++i) {
    ASSERT_NE(stage->Ready->Glyphs[i], nullptr);
    EXPECT_EQ(stage->Ready->Glyphs[i]->Kind, kKindScreen);
    // Glyphs that do not scroll stay in place on the screen while the camera moves.
    EXPECT_EQ(stage->Ready->Glyphs[i]->Scroll, 0);
  }
  EXPECT_TRUE(G().GetInput()->IsRecording());
  EXPECT_TRUE(G().IsMusicPlaying());
  ASSERT_NE(ScriptVMInstance(), nullptr);
  EXPECT_TRUE(ScriptVMInstance()->HasClass("CScreen")) << "bound on every start";
}

TEST_F(ActionStage, TheCameraFollowsTheRunnerAndScrollingMoversAreDrawnWhereItPutsThem) {
  Build();
  Tick(60);
  const SVector3 camera = P()->Camera;
  EXPECT_GT(camera.x, 0.0f);
  EXPECT_EQ(camera.x, std::trunc(camera.x)) << "whole pixels";
  EXPECT_FLOAT_EQ(camera.y, 0.0f);
  EXPECT_EQ(P()->JumpState, kJumpOnGround);
  EXPECT_FLOAT_EQ(P()->Pos.y, 192.0f);
  EXPECT_EQ(stage->Frame, 60);
  EXPECT_EQ(stage->Time, 10000 - 60);

  // Move alone, without a frame, so that the draw positions are the ones this tick has set.
  G().Move();
  // Before the walk the stage set every scrolling draw position from the new camera.
  for (CMapChip* chip : All<CMapChip>()) {
    EXPECT_FLOAT_EQ(chip->DrawPos.x, chip->Pos.x - P()->Camera.x);
  }
  // A background of speed 2 moves at half the camera's speed.
  EXPECT_FLOAT_EQ(stage->Backgrounds[0]->DrawPos.x, -0.5f * P()->Camera.x);
  EXPECT_FLOAT_EQ(stage->Backgrounds[1]->DrawPos.x, 0.0f);
  // The counters show the last two digits.
  EXPECT_EQ(stage->TimeDigits->Units, stage->Time % 10);
  EXPECT_EQ(stage->TimeDigits->Tens, stage->Time % 100 / 10);
  // Only the last two digits are shown: 300 % 100 is 0.
  EXPECT_EQ(stage->ScoreDigits->Tens, 0) << "the gem's 300 shows as 00";
  EXPECT_EQ(P()->Score, 300);
  EXPECT_EQ(P()->HP, 4) << "the gem's charge adds a hit point";
  // The bar is 2 wide at 10 hit points, so 4 of them give 2 * 4 / 10.
  EXPECT_FLOAT_EQ(stage->Status->LifeBar->Scale.x, 0.8f) << "4 hit points of 10 on a bar of 2";
}

TEST_F(ActionStage, TheCameraIsTheSameWhetherOrNotFramesAreDrawn) {
  // A runner of the run sheet, and one whose record names a texture the game does not
  // have (until its first landing nothing draws it); each ticked with a frame after
  // every tick and without.
  std::vector<std::vector<float>> runs;
  for (const char* texture : {"5", "99"}) {
    for (bool frames : {true, false}) {
      SCOPED_TRACE(std::string("texture ") + texture + (frames ? ", frames" : ""));
      h.game.reset();
      // Field 7 of the runner's record is its texture number. It is changed before Build because
      // that writes the record to Player.bin.
      runner[7] = texture;
      Build();
      Hold(qm::SC_RIGHT);
      std::vector<float> camera;
      for (int i = 0; i < 60; ++i) {
        // The frame is left out in every second run, so a camera that depended on anything set
        // while drawing would drift apart from the others.
        G().Move();
        if (frames) G().Draw();
        camera.push_back(P()->Camera.x);
      }
      EXPECT_NE(P()->ActionState, kActDead);
      runs.push_back(camera);
      Hold(qm::SC_RIGHT, false);
    }
  }
  // All four runs are held against the first, and its values are then checked as numbers.
  for (const std::vector<float>& run : runs) EXPECT_EQ(run, runs[0]);
  // 3 a tick (scroll 1 and 2) until the runner is right of screen x 64, then one more;
  // from the fifth tick its speed above 10 adds half of it.
  EXPECT_EQ(std::vector<float>(runs[0].begin(), runs[0].begin() + 6),
            (std::vector<float>{3, 8, 13, 18, 28, 39}));
  EXPECT_FLOAT_EQ(runs[0][59], 633.0f);
}

// One tick's camera step by where the runner stands on the screen (running at 7, scroll
// speed 1): the camera closes in from either side of screen x 64, jumps to keep the
// runner left of 240 or no more than 64 behind it, and in slow motion still moves.
TEST_F(ActionStage, TheCameraStepsByWhereTheRunnerStands) {
  const struct {
    const char* where;
    float screenX;
    bool slow;
    float step;
  } cases[] = {
      {"at 64", 64, false, 3},
      {"right of 64", 100, false, 5},
      {"left of 64", 0, false, 2},
      {"past 240", 300, false, 60 + 5},
      {"more than 64 behind", -100, false, -36 + 1},
      {"at 64, slow", 64, true, 1},
      {"left of 64, slow", 0, true, 1},
  };
  const float camera = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    h.game.reset();
    Build();
    // The time scale is set together with the key: without V held the tick would put it straight
    // back to 1, and with V held it cannot go below 0.1.
    G().TimeScale = c.slow ? 0.1f : 1.0f;
    Hold(qm::SC_V, c.slow);
    ASSERT_FLOAT_EQ(P()->Vel.x, 7.0f);
    // Camera, world position and screen position are set to agree, as a finished tick would leave
    // them. With one of them stale the stage would judge the runner from a place where it does not
    // stand.
    P()->Camera.x = camera;
    P()->SetPos(camera + c.screenX, P()->Pos.y);
    P()->DrawPos.x = c.screenX;
    G().Move();
    ASSERT_FLOAT_EQ(G().TimeScale, c.slow ? 0.1f : 1.0f);
    EXPECT_FLOAT_EQ(P()->Camera.x - camera, c.step);
    Hold(qm::SC_V, false);
  }
}

TEST_F(ActionStage, LeftAddsAnExtraScrollRightOfScreenX64ThatFallsByHalfAPixel) {
  Build();
  Hold(qm::SC_LEFT);
  Tick();
  // The runner has to be right of 64, not at it, so the key has no effect until the runner has
  // moved away on the screen.
  EXPECT_FLOAT_EQ(stage->ExtraScroll, 0.0f) << "the runner starts at screen x 64";
  Tick();
  EXPECT_FLOAT_EQ(stage->ExtraScroll, 10.0f);
  Hold(qm::SC_LEFT, false);
  std::vector<float> extra;
  for (int i = 0; i < 22; ++i) {
    Tick();
    extra.push_back(stage->ExtraScroll);
  }
  // Index i is 10 - 0.5 * (i + 1), which is 9.5 at 0, 0.5 at 18 and 0 at 19. The last value shows
  // that it stops at 0 and does not turn negative.
  EXPECT_FLOAT_EQ(extra[0], 9.5f);
  EXPECT_FLOAT_EQ(extra[18], 0.5f);
  EXPECT_FLOAT_EQ(extra[19], 0.0f);
  EXPECT_FLOAT_EQ(extra[21], 0.0f);
}

TEST_F(ActionStage, ARunnerFasterThan10IsGivenRadius1) {
  Build();
  Hold(qm::SC_RIGHT);
  bool fast = false;
  bool slow = false;
  for (int i = 0; i < 12; ++i) {
    // Read before the tick, because the stage chooses the radius before the runner changes its
    // speed.
    const float speed = P()->Vel.x;
    Tick();
    // The stage judges the speed the runner had before its own move this tick.
    EXPECT_FLOAT_EQ(P()->Radius, speed > 10.0f ? 1.0f : 10.0f) << speed;
    (speed > 10.0f ? fast : slow) = true;
  }
  // The runner must have been seen on both sides of the limit, or half of the rule would go
  // unchecked.
  EXPECT_TRUE(fast && slow);
}

// The ticks (counted from 1) on which the runner's first trail sprite moves on, over n
// ticks with the slow button held and before() run ahead of each tick.
std::vector<int> TrailSteps(CStageACT* stage, int n, const std::function<void()>& before,
                            const std::function<void()>& tick) {
  std::vector<int> steps;
  for (int i = 1; i <= n; ++i) {
    before();
    // A step is recognised by the sprite's changed x, which works only while the runner itself
    // keeps moving.
    const float x = stage->Shadow1[1][0]->Pos.x;
    tick();
    if (stage->Shadow1[1][0]->Pos.x != x) steps.push_back(i);
  }
  return steps;
}

// Turns tick numbers into the distances between them, so {2, 4, 6} becomes {2, 2}. The test can
// then ignore on which tick the first step falls.
std::vector<int> Gaps(const std::vector<int>& steps) {
  std::vector<int> gaps;
  for (size_t i = 1; i < steps.size(); ++i) gaps.push_back(steps[i] - steps[i - 1]);
  return gaps;
}

TEST_F(ActionStage, InSlowMotionTheTrailsStepOncePerWholeOneOverTheTimeScale) {
  Build();
  Tick(20);
  auto tick = [&] { Tick(); };
  Hold(qm::SC_V);
  // Held from 0.6, every tick runs at 0.4: a step every second tick.
  const std::vector<int> at04 = TrailSteps(
      stage, 12, [&] { G().TimeScale = 0.6f; }, tick);
  EXPECT_EQ(Gaps(at04), std::vector<int>(at04.size() - 1, 2)) << ::testing::PrintToString(at04);
  EXPECT_GE(at04.size(), 5u);
  // At 0.1, a step every 10 ticks (1 / 0.1 in float is 10).
  Tick(5);
  ASSERT_FLOAT_EQ(G().TimeScale, 0.1f);
  const std::vector<int> at01 = TrailSteps(
      stage, 45, [] {}, tick);
  EXPECT_EQ(Gaps(at01), std::vector<int>(at01.size() - 1, 10)) << ::testing::PrintToString(at01);
  // 45 ticks at one step in 10 hold at least four, so the comparison of the gaps has something to
  // compare.
  EXPECT_GE(at01.size(), 4u);
}

TEST_F(ActionStage, AKind3MoverIsTheBossThatTheSecondTrailFollows) {
  Build();
  Tick(10);
  CTexture* look = G().Textures[2];
  // A plain mover is enough, because the stage knows the boss by its Kind alone.
  CMover* boss = new CMover();
  ASSERT_NE(boss, nullptr);
  boss->Kind = kKindBoss;
  boss->Texture = look;
  boss->SetPos(500, 100);
  boss->SetVel(-2, 0);
  Tick();
  EXPECT_EQ(stage->Boss, boss) << "found in the stage's walk";
  // The trails are stepped before the walk that finds the boss, so on this tick there was nothing
  // to follow yet.
  EXPECT_EQ(stage->Shadow2[1][0]->Texture, nullptr) << "the trail follows from the next tick";
  // Moved by hand. The trail takes its position before the boss's own step of -2, so it shows 480
  // exactly.
  boss->Pos.x = 480;
  Tick();
  EXPECT_EQ(stage->Shadow2[1][0]->Texture, look);
  EXPECT_FLOAT_EQ(stage->Shadow2[1][0]->Pos.x, 480.0f);
  boss->Pos.x = 470;
  Tick();
  EXPECT_FLOAT_EQ(stage->Shadow2[1][0]->Pos.x, 470.0f);
  EXPECT_FLOAT_EQ(stage->Shadow2[0][0]->Pos.x, 480.0f) << "a step behind";
  EXPECT_EQ(stage->Shadow1[1][0]->Texture, P()->Texture) << "the runner's trail goes on";

  // A boss that dies in a walk is not followed from the pointer the stage kept.
  boss->HP = 0;
  delete boss;
  Tick();
  EXPECT_EQ(stage->Boss, nullptr);
  for (auto& row : stage->Shadow2)
    for (CShadow* shadow : row) EXPECT_EQ(shadow->Texture, nullptr);
}

TEST_F(ActionStage, TheFadePlateOpensTheStageAndReadyFadesFromFrame64) {
  Build();
  Tick();
  EXPECT_EQ(stage->Fade->FadeFrames, 32);
  EXPECT_EQ(stage->Fade->FadeDir, CScreen::kFadeOut);
  CText* ready = stage->Ready;
  ASSERT_NE(ready, nullptr);
  // Together with the tick above this makes 64, the last frame on which the text stands still.
  Tick(63);
  EXPECT_EQ(stage->Frame, 64);
  EXPECT_EQ(ready->FadeOutFrames, 0);
  Tick();
  EXPECT_EQ(ready->FadeOutFrames, 32) << "the text fades out by itself";
  EXPECT_EQ(stage->Ready, nullptr) << "and the stage lets go of it";
  // The count is taken while the text is fading. The 40 ticks that follow outlast its fade of 32,
  // so exactly one text must have gone.
  const int texts = static_cast<int>(All<CText>().size());
  Tick(40);
  EXPECT_EQ(static_cast<int>(All<CText>().size()), texts - 1) << "the text removed itself";
}

TEST_F(ActionStage, SlowMotionSpendsEnergyAndTintsTheFirstBackground) {
  Build();
  Tick(5);
  Hold(qm::SC_V);
  std::vector<float> scales;
  for (int i = 0; i < 6; ++i) {
    Tick();
    scales.push_back(G().TimeScale);
  }
  // The scale falls by 0.2 a tick from 1. After 0.2 the next step would give 0, and the limit of
  // 0.1 holds it instead.
  EXPECT_NEAR(scales[0], 0.8f, 1e-5);
  EXPECT_NEAR(scales[1], 0.6f, 1e-5);
  EXPECT_NEAR(scales[2], 0.4f, 1e-5);
  EXPECT_NEAR(scales[3], 0.2f, 1e-5);
  EXPECT_FLOAT_EQ(scales[4], 0.1f);
  EXPECT_FLOAT_EQ(scales[5], 0.1f);
  // Each slow tick costs one point of energy, whatever the scale is at that moment.
  EXPECT_EQ(P()->Energy, 128 - 6);
  EXPECT_EQ(stage->Backgrounds[0]->Color.ToARGB(), 0xFF7F7F7Fu);
  Hold(qm::SC_V, false);
  Tick();
  // Letting go brings full speed back at once and not in steps.
  EXPECT_FLOAT_EQ(G().TimeScale, 1.0f);
  EXPECT_EQ(P()->Energy, 128 - 5) << "refilled by one";
  EXPECT_EQ(stage->Backgrounds[0]->Color.ToARGB(), 0xFFFFFFFFu);
  Hold(qm::SC_DOWN);
  Tick(3);
  EXPECT_EQ(P()->Energy, 128 - 5) << "no refill while Down is held";
  Hold(qm::SC_DOWN, false);
  // Five points are missing and ten ticks pass, so an unlimited refill would end at 133.
  Tick(10);
  EXPECT_EQ(P()->Energy, 128) << "never past 128";

  // With no energy, slow motion alternates: a refill at full speed, then a spent tick.
  P()->Energy = 0;
  Hold(qm::SC_V);
  Tick();
  EXPECT_FLOAT_EQ(G().TimeScale, 1.0f);
  EXPECT_EQ(P()->Energy, 1);
  Tick();
  EXPECT_NEAR(G().TimeScale, 0.8f, 1e-5);
  EXPECT_EQ(P()->Energy, 0);
}

TEST_F(ActionStage, TrailsFollowTheRunnerEveryTickAtFullSpeed) {
  Build();
  Tick(20);
  // Taken before the tick, since the trail copies the runner ahead of the runner's own move.
  const SVector3 before = P()->Pos;
  Tick();
  // Sprite 0 of the second row shows the runner as it stood before this tick's move.
  EXPECT_FLOAT_EQ(stage->Shadow1[1][0]->Pos.x, before.x);
  EXPECT_EQ(stage->Shadow1[1][0]->Texture, P()->Texture);
  EXPECT_EQ(stage->Shadow2[1][0]->Texture, nullptr) << "without a boss the second trail is empty";
  EXPECT_EQ(stage->Boss, nullptr);
}

TEST_F(ActionStage, TheEnemyScrollsInAndFiresAnAimedShotAtTheRunner) {
  Build();
  Tick(3);
  const std::vector<CAiming*> shots = All<CAiming>();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0]->TargetMover, P());
  EXPECT_LT(shots[0]->Vel.x, 0.0f) << "toward the runner on the left";
  EXPECT_GE(Plays(9), 1);
}

TEST_F(ActionStage, PauseMenuResumesOrLeavesForTheTitle) {
  Build();
  Tick(10);
  const int frame = stage->Frame;
  // The tick of the press itself already stops the frame counter, so all three ticks of the tap
  // leave it unchanged.
  Tap(qm::SC_A);
  EXPECT_EQ(stage->Paused, 1);
  ASSERT_NE(stage->Menu, nullptr);
  EXPECT_EQ(stage->Menu->Items.size(), 2u);
  EXPECT_EQ(stage->Frame, frame) << "from the tick of the press the stage only runs the menu";
  Tick(6);  // the menu's input delay
  // The first entry leaves for the title and the second resumes, so one step down is needed before
  // confirming.
  Tap(qm::SC_DOWN);
  EXPECT_EQ(stage->Menu->Cursor, 1);
  Tap(qm::SC_Z);
  EXPECT_EQ(stage->Paused, 0);
  EXPECT_EQ(stage->Menu, nullptr);
  EXPECT_GE(Plays(6), 1);
  EXPECT_GE(Plays(8), 1);

  Tap(qm::SC_A);
  ASSERT_NE(stage->Menu, nullptr);
  // The new menu has its cursor on the first entry, so confirming at once leaves the stage.
  Hold(qm::SC_Z);
  Tick();
  EXPECT_EQ(G().CurrentStage, G().FirstTitle);
  EXPECT_FALSE(G().GetInput()->IsRecording());
  EXPECT_TRUE(Replay().empty()) << "leaving for the title writes no replay";
}

TEST_F(ActionStage, QuittingWritesTheKeyLogToTheReplayFileAndLeavesForStage0) {
  Build();
  Hold(qm::SC_RIGHT);
  Tick(3);
  Hold(qm::SC_RIGHT, false);
  Tick(2);
  Hold(qm::SC_Q);
  Tick();
  EXPECT_EQ(G().CurrentStage, 0);
  EXPECT_EQ(scripted[0]->inits, 1);
  EXPECT_FALSE(G().GetInput()->IsRecording());
  const std::string replay = Replay();
  // One line per tick since the stage started: Right down (0x80) for three ticks.
  std::vector<std::string> lines = Split(replay, "\n");
  // Three ticks with Right, two without and the one with Q, which is logged before the stage ends.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "128,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(lines[3], "0,0,0,0,0,0,0,0,0,0,0,0,0");
  // Each line has 13 keys, with Right first and Q last. A key that is down is written as 128.
  EXPECT_EQ(lines[5], "0,0,0,0,0,0,0,0,0,0,0,0,128");
}

TEST_F(ActionStage, Death120TicksLaterLeavesForStage0AndOverwritesTheReplay) {
  // Without the floor the runner falls off the screen and dies.
  Build(StageRecord(false));
  h.Write("data/replay.bin", "old\n");
  int ticks = 0;
  // The limit ends the loop if the runner does not die, and the check after it then fails.
  while (P()->ActionState != kActDead && ticks < 200) {
    Tick();
    ++ticks;
  }
  ASSERT_EQ(P()->ActionState, kActDead);
  EXPECT_EQ(Plays(10), 1);
  EXPECT_FALSE(G().IsMusicPlaying()) << "the music stops at death";
  const int time = stage->Time;
  Tick(119);
  EXPECT_EQ(G().CurrentStage, 5);
  EXPECT_EQ(stage->Time, time) << "the time stands while dead";
  Tick();
  EXPECT_EQ(G().CurrentStage, 0) << "120 ticks after the death";
  // The log runs on while the runner is dead, so the 120 waiting ticks are in the file too, and
  // the old line is gone.
  EXPECT_EQ(Split(Replay(), "\n").size(), static_cast<size_t>(ticks + 120));
}

TEST_F(ActionStage, TheGoalFadesOutAndAsksWhetherToKeepTheReplay) {
  for (bool keep : {true, false}) {
    h.game.reset();
    Build();
    h.Write("data/replay.bin", "old\n");
    Tick(5);
    // Puts the runner at the goal in one go, since running there would take far too many ticks.
    P()->Pos.x = 19200.0f * 32.0f;
    Tick();
    EXPECT_EQ(stage->Clearing, 1);
    ASSERT_NE(stage->Fade, nullptr);
    EXPECT_EQ(stage->Fade->FadeFrames, 16);
    EXPECT_EQ(stage->Fade->FadeDir, CScreen::kFadeIn);
    // The fade lasts 16 frames, and the question comes up only once it is over.
    Tick(15);
    ASSERT_NE(stage->Menu, nullptr);
    EXPECT_EQ(stage->Paused, 1);
    EXPECT_FALSE(G().GetInput()->IsRecording());
    Tick(6);
    // The cursor starts on the answer that saves the replay, so refusing takes one step down.
    if (!keep) Tap(qm::SC_DOWN);
    Hold(qm::SC_Z);
    Tick();
    EXPECT_EQ(G().CurrentStage, 4);
    EXPECT_EQ(scripted[4]->inits, 1);
    if (keep) {
      // Five ticks, the one that reached the goal and 15 of the fade. Recording stops when the
      // question opens, so the ticks spent in the menu are not logged.
      EXPECT_EQ(Split(Replay(), "\n").size(), 21u) << "the ticks until the question";
    } else {
      EXPECT_EQ(Replay(), "old\n");
    }
    Hold(qm::SC_Z, false);
  }
}

TEST_F(ActionStage, AReplayThatCannotBeWrittenIsLoggedWithTheFileAndTheReason) {
  // Both fail for root too: the folder is a file, or the file's name is a folder.
  struct Case {
    const char* what;
    bool folderIsFile;
    bool goal;  // saved from the goal's question, else on quitting
    const char* reason;
  } cases[] = {{"folder is a file, quit", true, false, "Not a directory"},
               {"name is a folder, quit", false, false, "Is a directory"},
               {"name is a folder, goal", false, true, "Is a directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.game.reset();
    // The case before left a file or a folder of this name, and the next one may need the other.
    std::filesystem::remove_all(h.dir.path + "data");
    if (c.folderIsFile) {
      h.Write("data", "not a folder");
    } else {
      std::filesystem::create_directories(h.dir.path + "data/replay.bin");
    }
    Build();
    Tick(3);
    if (c.goal) {
      P()->Pos.x = 19200.0f * 32.0f;
      // One tick to reach the goal, 15 of the fade and 6 until the menu takes input.
      Tick(22);
      Hold(qm::SC_Z);
      Tick();
      Hold(qm::SC_Z, false);
      EXPECT_EQ(G().CurrentStage, 4);
    } else {
      Hold(qm::SC_Q);
      Tick();
      Hold(qm::SC_Q, false);
      EXPECT_EQ(G().CurrentStage, 0) << "the run ends all the same";
    }
    const std::string report = Report();
    EXPECT_THAT(report, HasSubstr("cannot write " + h.dir.path + "data/replay.bin"));
    // The texts are the system's own for a path through a file and for opening a folder for
    // writing.
    EXPECT_THAT(report, HasSubstr(c.reason));
    EXPECT_THAT(report, HasSubstr("key log of this run was not saved to " + h.dir.path +
                                  "data/replay.bin; the old replay is kept"));
    // The failed write must leave things as they were: the folder is still there where one was
    // made.
    EXPECT_EQ(std::filesystem::is_directory(h.dir.path + "data/replay.bin"), !c.folderIsFile);
  }
}

TEST_F(ActionStage, PlaybackWithAnEmptyReplayTablePlaysNothingOfAnEarlierRun) {
  Build();
  Hold(qm::SC_RIGHT);
  Tick(5);
  Hold(qm::SC_RIGHT, false);
  Tick(2);
  // One entry for each tick of the first run. These are the keys that must not turn up in the
  // playback.
  ASSERT_EQ(G().GetInput()->GetKeyLog().size(), 7u);
  G().ReplayMode = 1;
  G().ReplayTable.clear();
  // Enters the same stage again, now in replay mode and with no lines to play.
  G().ChangeStage(5);
  EXPECT_TRUE(G().GetInput()->IsPlaying());
  EXPECT_TRUE(G().GetInput()->GetKeyLog().empty());
  EXPECT_THAT(Report(), HasSubstr("the replay table is empty"));
  Tick(2);
  EXPECT_EQ(G().GetInput()->GetState().State[KEY_RIGHT], KEYSTATE_UP) << "no Right played back";
}

TEST_F(ActionStage, OnceTheGoalIsReachedThePauseKeyOpensNoMenuOfItsOwn) {
  Build();
  Tick(5);
  P()->Pos.x = 19200.0f * 32.0f;
  Tick();
  ASSERT_EQ(stage->Clearing, 1);
  // The tap falls in the fade after the goal, where a pause menu would hold up the way to the
  // question.
  Tap(qm::SC_A);
  EXPECT_EQ(stage->Paused, 0);
  EXPECT_EQ(stage->Menu, nullptr);
  Tick(13);
  ASSERT_NE(stage->Menu, nullptr) << "the replay question";
  EXPECT_FALSE(G().GetInput()->IsRecording());
  // Pausing is ignored here too, as a second menu would take the place of the question.
  Tap(qm::SC_A);
  ASSERT_NE(stage->Menu, nullptr) << "stays open";
  EXPECT_EQ(stage->Paused, 1);
}

TEST_F(ActionStage, WithoutItsRecordMapOrRunnerNothingIsBuiltAndTheFirstTickLeavesForStage0) {
  struct Case {
    const char* what;
    int stageNo;
    size_t line;  // of the record, set to value; 0 for none
    const char* value;
    const char* logged;
  } cases[] = {{"no record", 1, 0, "", "Stage.bin has no such record"},
               {"no map", 0, 1, "9", "no map definition 9"},
               {"no runner", 0, 5, "4", "Player.bin has no record 4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.game.reset();
    h.Write("data/replay.bin", "old\n");
    std::vector<std::string> record = StageRecord();
    // Only one field is spoilt per case. The first case leaves the record whole and asks for stage
    // 1, while the table has only row 0.
    if (c.line) record[c.line] = c.value;
    Build(record, c.stageNo);
    EXPECT_THAT(Report(), HasSubstr(c.logged));
    // The three parts are checked before anything is made, so no movers are left over from a stage
    // that cannot run.
    EXPECT_EQ(G().Tasks->GetNumActiveTask(), 0) << "nothing is built";
    EXPECT_EQ(P(), nullptr);
    EXPECT_FALSE(G().GetInput()->IsRecording());
    EXPECT_FALSE(G().IsMusicPlaying());
    Tick();
    EXPECT_EQ(G().CurrentStage, 0);
    EXPECT_EQ(scripted[0]->inits, 1);
    EXPECT_EQ(Replay(), "old\n") << "no run, no replay written";
  }
}

TEST_F(ActionStage, APlacementNamingAMissingRowIsLoggedAndLeftOut) {
  std::vector<std::string> record = StageRecord();
  // The object cell at (12, 6) still points to this placement, so the chip there meets it and has
  // to go on without an item.
  record.back() = "ghost,5,0,0,0,0,0,0,0";  // an item row that is not there
  Build(record);
  EXPECT_THAT(Report(), HasSubstr("names table row 5"));
  EXPECT_TRUE(All<CItem>().empty());
  EXPECT_EQ(All<CEnemy>().size(), 1u);
  Tick(3);
  EXPECT_EQ(G().CurrentStage, 5);
}

TEST_F(ActionStage, AHugeMapHeightLaysOutWhatThePoolHoldsAndRuns) {
  std::vector<std::string> record = StageRecord();
  // The height does not fit in 32 bits, and far more chips are asked for than the pool has slots.
  record[3] = "30,3000000000";
  Build(record);
  EXPECT_THAT(Report(), HasSubstr("laid out only in part"));
  EXPECT_EQ(G().Tasks->GetNumFreeTask(), 0);
  EXPECT_EQ(stage->ChipLayer.GetCell(0, 8), std::vector<int>{1}) << "the rows the record holds";
  // The pool is full at the end, so the runner must have got its task before the chips used up the
  // rest.
  ASSERT_NE(P(), nullptr);
  Tick(3);
  EXPECT_EQ(G().CurrentStage, 5);
}

TEST_F(ActionStage, AShortRecordIsReadAsFarAsItGoes) {
  // The record stops after the first three cells of the first row. What is there is used, and the
  // missing cells and placements count as empty.
  Build({"#0", "0", "short", "30,10", "1,0", "0", "2,4", "0,0,2,0,4", "1,1,1"});
  EXPECT_THAT(Report(), HasSubstr("shorter than its map"));
  EXPECT_EQ(stage->ChipLayer.GetCell(2, 0), std::vector<int>{1});
  EXPECT_TRUE(stage->EnemyRecords.empty());
  Tick(3);
}

TEST_F(ActionStage, EachVisitHoldsOnlyItsOwnReading) {
  Build();
  ASSERT_EQ(stage->ChipLayer.GetCell(0, 8), std::vector<int>{1});
  // The table is changed in memory and the same stage object is entered again, so anything it kept
  // from the first visit would show.
  G().StageTable[0] = StageRecord(false);
  G().ChangeStage(5);
  EXPECT_TRUE(stage->ChipLayer.GetCell(0, 8).empty()) << "the old floor is gone";
  // The second record has one enemy placement too, so a list that was added to and not cleared
  // would now hold two.
  EXPECT_EQ(stage->EnemyRecords.size(), 1u);
  EXPECT_EQ(All<CEnemy>().size(), 1u);
}

}  // namespace
