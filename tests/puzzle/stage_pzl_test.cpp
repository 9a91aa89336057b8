// The puzzle stage played headless through the real game object and a scripted
// keyboard: its start, camera and zoom, control change, pause menu, and clear.
#include "puzzle/stage_pzl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/music.h"
#include "game/screen.h"
#include "puzzle/goal.h"
#include "puzzle/item.h"
#include "puzzle/map_chip.h"
#include "puzzle/player_pzl.h"
#include "puzzle/status_pzl.h"
#include "puzzle_fixture.h"
#include "ui/background.h"
#include "ui/event_graphic.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

constexpr int kDecide = KEY_Z;
constexpr int kZoomIn = KEY_X;
constexpr int kZoomOut = KEY_C;
constexpr int kMenuKey = KEY_A;
constexpr int kModeChange = KEY_D;

// The intro counts IntroCounter up from 0 and leaves it at 121. Tests that steer the zoom, the
// cursor or the pause menu run these ticks off first, so that the intro's own camera run does not
// mix with what they measure.
constexpr int kIntroTicks = 121;

// The colour holds alpha as a float from 0 to 1. Rounding, not truncating, brings it back to the
// byte the tests name, so a value a hair under 1.0 still reads as 255.
int Alpha(const CMover& m) { return static_cast<int>(std::lround(m.Color.a * 255.0f)); }

class PuzzleStage : public ::testing::Test {
 protected:
  // p has to stay declared before g: members are initialised in order of declaration, and g binds
  // to the game that p's constructor has made.
  PuzzleGame p;
  CACTGame& g = p.G();

  // The record is stored before the stage is entered, because the start builds the map from it.
  // Entering the same n again begins a new visit on the same stage object, which lets a test loop
  // over cases with one stage number.
  CStagePZL& EnterCorridor(int n, int w = 6, int goalX = 4, const std::string& objects = "",
                           const std::string& placements = "p,0,0,0,0,0,255,255,255") {
    g.StagePZLTable[n] = CorridorRecord(w, goalX, objects, placements);
    return p.Enter(n);
  }
  // Walks the intro off, so the camera and zoom keys count.
  void SkipIntro() { p.Ticks(kIntroTicks); }
  CPlayerPZL& Player(CStagePZL& s) { return *s.PuzzlePlayer; }
  // Ticks until the stage's Play has run clear frame f (Move counts the frame after).
  void RunThrough(CStagePZL& s, int f) {
    // The loop ends once Frame is f + 1, that is, after the tick that played frame f. If Frame has
    // already passed f, it does not tick at all. The guard of 1000 turns a frame counter that
    // stands still into a failed expectation instead of an endless test.
    for (int guard = 0; s.Frame <= f && guard < 1000; ++guard) p.Tick();
  }
};

TEST_F(PuzzleStage, ModeFollowsTheStageNumber) {
  // The pairs sit on the edges of the ranges: 4 and 5 part mode 1 from mode 0, 34 is a mode 1
  // stage just before chapter 7, and 35 to 39 are mode 2 with mode 0 again from 40.
  const std::pair<int, int> modes[] = {{0, 1},  {4, 1},  {5, 0},  {25, 0}, {34, 1},
                                       {35, 2}, {39, 2}, {40, 0}, {44, 0}};
  for (auto [stage, mode] : modes) EXPECT_EQ(CStagePZL::ModeOfStage(stage), mode) << stage;

  // Line 5 of the record is overwritten; the character, its frame and its icon follow.
  g.StagePZLTable[35] = CorridorRecord(6, 4);
  // The record asks for character 0 while stage 35 is a mode 2 stage, so row 2 with hero2 can come
  // only from the stage number. Picture and panel are checked too, since they have to agree with
  // the character.
  g.StagePZLTable[35][5] = "0";
  CStagePZL& s = p.Enter(35);
  EXPECT_EQ(s.PlayerRow, 2);
  EXPECT_EQ(Player(s).Name, "hero2");
  EXPECT_EQ(s.ModePicture->Texture, g.Textures[46]);
  EXPECT_EQ(s.StatusPanel->Mode, 2);
}

// All of this is read before the first tick, so it pins the state that the start itself leaves. In
// an object entry the first two numbers are the tile, the fourth is the Item.bin row and the fifth
// the placement: "3,1,2,1,0" puts row 1, the charge pickup, on (3, 1).
TEST_F(PuzzleStage, StartBuildsEveryObjectInOrder) {
  // A block on (2, 1), a charge pickup on (3, 1).
  CStagePZL& s = EnterCorridor(0, 6, 4, "2,1,2,0,0/3,1,2,1,0");
  ASSERT_EQ(p.Current(), &s);
  CPlayerPZL& player = Player(s);

  // Start tile (1, 1), hit box 16 below the sprite's top: (32, 16).
  EXPECT_FLOAT_EQ(player.Pos.x, 32.0f);
  EXPECT_FLOAT_EQ(player.Pos.y, 16.0f);
  EXPECT_EQ(player.BreakCharges, 2);
  EXPECT_EQ(player.Name, "hero1") << "stage 0 is mode 1";
  EXPECT_FLOAT_EQ(g.ViewCenter.x, 32.0f);
  EXPECT_FLOAT_EQ(g.ViewCenter.y, 16.0f);
  EXPECT_FLOAT_EQ(g.Zoom, 0.2f);
  EXPECT_EQ(g.CursorControl, 0);

  ASSERT_NE(s.CameraCursor, nullptr);
  CPlayerPZL& cursor = *s.CameraCursor;
  EXPECT_FLOAT_EQ(cursor.Pos.x, 32.0f);
  EXPECT_FLOAT_EQ(cursor.Pos.y, 32.0f);
  EXPECT_EQ(Alpha(cursor), 0);
  EXPECT_EQ(cursor.Frozen, 1);
  EXPECT_EQ(cursor.Ghost, 1);
  EXPECT_FLOAT_EQ(cursor.UV.u, 64.0f);
  EXPECT_FLOAT_EQ(cursor.UV.v, 32.0f);
  ASSERT_NE(cursor.Anim, nullptr);
  EXPECT_EQ(cursor.Anim->First, 18);
  EXPECT_EQ(cursor.Anim->Count, 3);

  EXPECT_EQ(s.ModePicture->Texture, g.Textures[15]);
  EXPECT_FLOAT_EQ(s.StatusPanel->Pos.x, 480.0f);
  EXPECT_FLOAT_EQ(s.StatusPanel->Pos.y, 16.0f);
  EXPECT_FLOAT_EQ(s.JemList->Pos.y, 48.0f);
  EXPECT_EQ(s.JemList->Player, &player);

  // Creation order is update order: background, player, cursor, furniture, then
  // the chips column by column with each tile's item right after its chip, the
  // goal and the banners.
  std::vector<CMover*> order;
  // The walk takes every task as a CMover without a check, so it holds only while each task in the
  // list derives from CMover.
  CTaskIterator it(g.Tasks);
  while (it.HasNext()) order.push_back(static_cast<CMover*>(it.Next()));
  ASSERT_GE(order.size(), 8u);
  EXPECT_EQ(order[0], static_cast<CMover*>(s.Backgrounds.at(0)));
  EXPECT_EQ(order[1], &player);
  EXPECT_EQ(order[2], &cursor);
  std::vector<std::string> mapOrder;
  for (CMover* m : order) {
    if (m->Kind == kKindWall || m->Kind == kKindFloor)
      mapOrder.push_back("chip " + std::to_string(int(m->Pos.x) / 32) + "," +
                         std::to_string(int(m->Pos.y) / 32));
    else if (m->IsItem && !dynamic_cast<CGoal*>(m))
      mapOrder.push_back("item " + std::to_string(m->Kind));
  }
  // 6 columns of 3 tiles give 18 chips, plus 2 items. Columns 0 and 1 fill entries 0 to 5 and chip
  // 2,0 is entry 6, so chip 2,1 is entry 7 and its block, kind 19, entry 8. That item moves the
  // rest up by one: chip 3,1 is entry 11 and the pickup, kind 8, entry 12.
  ASSERT_EQ(mapOrder.size(), 6u * 3 + 2);
  EXPECT_EQ(mapOrder[0], "chip 0,0");
  EXPECT_EQ(mapOrder[3], "chip 1,0");
  EXPECT_EQ(mapOrder[7], "chip 2,1");
  EXPECT_EQ(mapOrder[8], "item 19");
  EXPECT_EQ(mapOrder[11], "chip 3,1");
  EXPECT_EQ(mapOrder[12], "item 8");
  const auto goals = p.Tasks<CGoal>(kKindItem);
  ASSERT_EQ(goals.size(), 1u);
  EXPECT_EQ(goals[0]->Role, 1);
  // Tile (4, 1) is (128, 32) in pixels, and the goal stands 16 higher, as the player does on its
  // own tile.
  EXPECT_FLOAT_EQ(goals[0]->Pos.x, 128.0f);
  EXPECT_FLOAT_EQ(goals[0]->Pos.y, 16.0f);
  EXPECT_EQ(order.back(), static_cast<CMover*>(s.StartBanner));
  EXPECT_EQ(order[order.size() - 2], static_cast<CMover*>(s.StartBand));
  EXPECT_EQ(s.StartBanner->Texture, g.Textures[17]);

  // Chapter 0 plays track 1 at the configured volume; the key log records.
  EXPECT_TRUE(g.IsMusicPlaying());
  bool opened = false;
  for (const std::string& e : p.h.audio.Events) opened |= e.find("/music/BGM1.mp3") != e.npos;
  EXPECT_TRUE(opened);
  EXPECT_TRUE(g.GetInput()->IsRecording());
  EXPECT_EQ(s.Frame, 0);
  EXPECT_EQ(s.Paused, 0);
  EXPECT_EQ(s.Clearing, 0);
  EXPECT_EQ(s.BonusRoute, -1);
}

// Each case damages one thing the start depends on, then expects a log line and a stage that still
// has a player who can walk and a pause that opens and closes.
TEST_F(PuzzleStage, BadIndicesAndAFullPoolLeaveAPlayableStage) {
  struct Case {
    const char* what;
    int stage;
    std::function<void()> breakIt;
    const char* logged;
  };
  // Stage 35 is used for the missing character because its mode asks for row 2, which resizing the
  // table to two rows removes. The table stays short for the cases after it; stage 5 is mode 0 and
  // still finds row 0.
  const Case cases[] = {
      {"no map definition", 0, [&] { g.StagePZLTable[0][1] = "7"; }, "no map definition 7"},
      {"no Player.bin row", 35, [&] { g.PlayerTable.resize(2); }, "Player.bin has no row 2"},
      {"more tiles than task slots", 5,
       [&] {
         g.StagePZLTable[5] = CorridorRecord(6, 4);
         // Only the size line changes: 60 x 40 asks for 2400 tiles, while the chip rows below it
         // still describe a corridor of 6 x 3.
         g.StagePZLTable[5][3] = "60,40";
       },
       "the task pool is full"},
      {"no record at all", 45, [] {}, "no puzzle-stage record 45"},
  };
  // The table has 45 records, 0 to 44, so number 45 is the first without one. The stage is
  // appended to the list, which is why the loop enters it through StageCount() - 1 and not through
  // FirstPlay.
  g.Stages.push_back(new CStagePZL(45));  // a stage past the table's end
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A whole record is put back first, because breakIt edits or relies on it. The log is captured
    // only after the damage is done, so the text comes from the stage change and what follows.
    if (c.stage < 45) g.StagePZLTable[c.stage] = CorridorRecord(6, 4);
    c.breakIt();
    qm::LogCapture log;
    g.ChangeStage(c.stage < 45 ? g.FirstPlay + c.stage : g.StageCount() - 1);
    EXPECT_THAT(log.Text(), HasSubstr(c.logged));
    auto* s = p.Current();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->PuzzlePlayer, nullptr);
    // It runs, pauses and resumes, and the player walks.
    p.Ticks(kIntroTicks);
    p.Tap(kMenuKey);
    EXPECT_EQ(s->Paused, 1);
    p.Tap(kMenuKey);
    EXPECT_EQ(s->Paused, 0);
    const float x = s->PuzzlePlayer->Pos.x;
    for (int i = 0; i < 20; ++i) p.Tick({KEY_RIGHT});
    EXPECT_GT(s->PuzzlePlayer->Pos.x, x);
  }
}

TEST_F(PuzzleStage, AuraByChapterProgress) {
  struct Case {
    int stage;
    int clearedInChapter5;
    bool aura;
  };
  // The marks go on stages 25 upward. With 4 of them, 25 to 28, stage 27 shows no aura; with 3, 25
  // to 27, it still does. Stages 40 and 41 show it at either count tried, 42 and 24 do not at 0.
  const Case cases[] = {{27, 4, false}, {27, 3, true},  {41, 5, true},
                        {40, 0, true},  {42, 0, false}, {24, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    // Marks from the case before would change the count, so the progress starts blank each time.
    // It must be set before Enter, since the aura is read with no tick in between.
    CSaveRecords::InitSaveData(g.Progress);
    for (int i = 0; i < c.clearedInChapter5; ++i) g.Progress.Cleared[25 + i] = 1;
    CStagePZL& s = p.Enter(c.stage);
    EXPECT_EQ(Player(s).Aura, c.aura ? 1 : 0);
  }
}

TEST_F(PuzzleStage, MusicGoesOnOrStartsTheChaptersTrack) {
  const std::pair<int, int> tracks[] = {{0, 1}, {24, 1}, {25, 3}, {34, 3}, {35, 0}, {44, 0}};
  for (auto [stage, track] : tracks) {
    SCOPED_TRACE(stage);
    // A stage leaves running music alone, so the track has to be stopped for the next one to be
    // opened. The event list is cleared after the stop, which makes the opened file its first
    // entry.
    g.StopBGM();
    p.h.audio.Events.clear();
    p.Enter(stage);
    ASSERT_FALSE(p.h.audio.Events.empty());
    EXPECT_THAT(p.h.audio.Events[0], EndsWith("/music/BGM" + std::to_string(track) + ".mp3"));
  }
  p.h.audio.Events.clear();
  // Stage 44 left track 0 playing. Stage 3 would start track 1 from silence, yet here it must not
  // touch any BGM file.
  p.Enter(3);  // music still plays: it goes on
  for (const std::string& e : p.h.audio.Events) EXPECT_THAT(e, ::testing::Not(HasSubstr("BGM")));
}

TEST_F(PuzzleStage, IntroZoomsInAndFadesTheBanner) {
  CStagePZL& s = EnterCorridor(0);
  p.Ticks(60);
  EXPECT_EQ(s.StartBanner->AlphaFrom, 0);
  p.Tick();  // intro tick 60: the banner and band fade away over 30 ticks
  EXPECT_EQ(s.StartBanner->AlphaFrom, 255);
  EXPECT_EQ(s.StartBanner->AlphaTo, 0);
  EXPECT_FLOAT_EQ(s.StartBand->ScaleFrom.y, 2.0f);
  EXPECT_FLOAT_EQ(s.StartBand->ScaleTo.y, 0.0f);
  EXPECT_FLOAT_EQ(s.StartBand->Pos.x, 224.0f);
  // 61 ticks have run, so 60 more bring the count to 121. At 0.01 a tick the climb from 0.2
  // reaches 1.0 after 80 steps; the last run of ten steps then carries on to about 1.1, and the 20
  // ticks after that must not move it.
  p.Ticks(kIntroTicks - 61);
  EXPECT_EQ(s.IntroCounter, kIntroTicks);
  EXPECT_NEAR(g.Zoom, 1.1f, 0.011f) << "a run's worth past the target of 1.0";
  EXPECT_EQ(Alpha(*s.StartBanner), 0);
  const float settled = g.Zoom;
  p.Ticks(20);
  EXPECT_FLOAT_EQ(g.Zoom, settled);
}

TEST_F(PuzzleStage, ZoomKeysStepWithinLimitsAndTheCameraFollows) {
  CStagePZL& s = EnterCorridor(0);
  SkipIntro();
  // The intro ends near 1.1, so the zoom is set to a round value to count the steps from. The 15
  // idle ticks after the tap are more than its ten steps need, which also shows that the run stops
  // by itself.
  g.Zoom = 1.0f;
  p.Tap(kZoomIn);
  p.Ticks(15);
  EXPECT_NEAR(g.Zoom, 1.1f, 1e-4f) << "one tap: ten steps of 0.01";

  for (int i = 0; i < 50; ++i) p.Tick({kZoomIn});
  EXPECT_NEAR(g.Zoom, 1.1f + 0.01f * 50, 1e-3f) << "held: 0.01 a tick";
  // Another 100 steps from about 1.6 would give 2.6; the upper limit holds it at 2.0. The lower
  // limit is met the same way below: ten steps down from 0.25 would give 0.15, but the zoom stops
  // at 0.2.
  for (int i = 0; i < 100; ++i) p.Tick({kZoomIn});
  EXPECT_FLOAT_EQ(g.Zoom, 2.0f);

  g.Zoom = 0.25f;
  p.Tap(kZoomOut);
  p.Ticks(15);
  EXPECT_FLOAT_EQ(g.Zoom, 0.2f);

  // Walking right two tiles: the view stays on the player.
  for (int i = 0; i < 34; ++i) p.Tick({KEY_RIGHT});
  p.Tick();
  EXPECT_FLOAT_EQ(Player(s).Pos.x, 96.0f);
  EXPECT_FLOAT_EQ(g.ViewCenter.x, 96.0f);
  EXPECT_FLOAT_EQ(g.ViewCenter.y, Player(s).Pos.y);
}

TEST_F(PuzzleStage, ControlPassesToTheCursorAndBack) {
  CStagePZL& s = EnterCorridor(0);
  SkipIntro();
  CPlayerPZL& player = Player(s);
  CPlayerPZL& cursor = *s.CameraCursor;

  p.Tap(kModeChange);
  EXPECT_EQ(g.CursorControl, 1);
  EXPECT_TRUE(player.Held());
  EXPECT_EQ(cursor.Frozen, 0);
  EXPECT_EQ(Alpha(cursor), 255);
  EXPECT_FLOAT_EQ(s.StatusPanel->Icon->UV.u, 64.0f) << "the cursor's icon";

  // The ghost flies 4 pixels a tick through walls; the player stays.
  for (int i = 0; i < 9; ++i) p.Tick({KEY_UP});
  p.Tick();
  EXPECT_FLOAT_EQ(cursor.Pos.y, 0.0f);
  EXPECT_FLOAT_EQ(player.Pos.y, 16.0f);
  EXPECT_FLOAT_EQ(g.ViewCenter.y, cursor.Pos.y);

  p.Tap(kModeChange);
  p.Tick();
  EXPECT_EQ(g.CursorControl, 0);
  EXPECT_FALSE(player.Held());
  EXPECT_EQ(cursor.Frozen, 1);
  EXPECT_EQ(Alpha(cursor), 0);
  EXPECT_FLOAT_EQ(s.StatusPanel->Icon->UV.u, 192.0f) << "mode 1's icon";
  EXPECT_FLOAT_EQ(g.ViewCenter.y, player.Pos.y);
}

// Every owner of a hold keeps the player still until it lets go itself, whatever
// the others do meanwhile: the freeze countdown running out, the cursor key pressed
// twice, a pause opened and closed.
TEST_F(PuzzleStage, ThePlayerStandsStillWhileAnyOwnerHoldsIt) {
  // Corridor: a block on (2, 1), the goal on (4, 1), the special item on (5, 1).
  auto resume = [&] {
    p.Tap(kMenuKey);
    for (int i = 0; i < 3; ++i) p.Tap(KEY_DOWN);
    p.Tap(kDecide);  // "ゲームを再開する": five still ticks
  };
  auto breakBlock = [&] {
    p.Tick({KEY_S, KEY_RIGHT});
    p.Ticks(2);
    p.Tick({kDecide});  // the block breaks: sixteen still ticks
  };
  // The 20 idle ticks outlast the sixteen of the break, so the walk starts with a free player. It
  // takes three tiles at 17 ticks, 51 in all, within the guard of 80. StateFlag is set at the end
  // of the last step, one tick before the stage starts the clear.
  auto toGoal = [&](CStagePZL& s) {
    breakBlock();
    p.Ticks(20);
    for (int guard = 0; !Player(s).StateFlag && guard < 80; ++guard) p.Tick({KEY_RIGHT});
    ASSERT_EQ(Player(s).StateFlag, 1);
  };
  struct Case {
    const char* what;
    std::function<void(CStagePZL&)> hold;
    bool cursorLetsGo;  // handing control back frees the player
  };
  const Case cases[] = {
      {"the cursor, over the resume countdown",
       [&](CStagePZL&) {
         p.Tap(kModeChange);
         resume();
       },
       true},
      {"the cursor, over a break's countdown",
       [&](CStagePZL&) {
         breakBlock();
         p.Tap(kModeChange);
       },
       true},
      {"the clear, with the cursor key pressed twice",
       [&](CStagePZL& s) {
         toGoal(s);
         p.Tick();
         ASSERT_EQ(s.Clearing, 1);
         p.Tap(kModeChange);
         p.Tap(kModeChange);
       },
       false},
      {"the clear, over a pause on the tick after the goal",
       [&](CStagePZL& s) {
         toGoal(s);
         resume();
         p.Tick();
         ASSERT_EQ(s.Clearing, 1);
       },
       false},
      {"the leaving fade, over the resume countdown",
       [&](CStagePZL&) {
         resume();
         p.Tap(kMenuKey);
         for (int i = 0; i < 2; ++i) p.Tap(KEY_DOWN);
         p.Tap(kDecide);
         p.Ticks(5);
         p.Tick({kDecide});  // "はい": to the title after 15 ticks
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The special item lies one tile beyond the goal. A player who slips out of the clear's hold
    // and walks on would pick it up, which the SpecialTaken check below would show.
    CStagePZL& s = EnterCorridor(0, 8, 4, "2,1,2,0,0/5,1,2,2,0");
    SkipIntro();
    c.hold(s);
    // A failed ASSERT inside a lambda leaves only that lambda, so the test has to look for it here
    // and stop before it measures a hold that was never set up.
    if (::testing::Test::HasFatalFailure()) return;
    const SVector3 at = Player(s).Pos;
    const float cursorX = s.CameraCursor->Pos.x;
    int movedOn = -1;
    // 40 ticks with the right key down outlast both countdowns, five and sixteen ticks, and the
    // fade of 15. The current stage is checked before the player is read, because the switch
    // removes the player.
    for (int i = 0; i < 40 && movedOn < 0; ++i) {
      p.Tick({KEY_RIGHT});
      if (p.Current() != &s) break;  // the fade's switch: the player is gone
      if (Player(s).Pos.x != at.x || Player(s).Pos.y != at.y) movedOn = i;
    }
    EXPECT_EQ(movedOn, -1) << "the player moved on tick " << movedOn;
    if (p.Current() == &s) {
      EXPECT_EQ(Player(s).SpecialTaken, 0);
    }
    if (c.cursorLetsGo) {
      EXPECT_GT(s.CameraCursor->Pos.x, cursorX) << "the keys reach the cursor";
      p.Tap(kModeChange);
      for (int i = 0; i < 20; ++i) p.Tick({KEY_RIGHT});
      EXPECT_GT(Player(s).Pos.x, at.x) << "no owner holds it any more";
    }
  }
}

TEST_F(PuzzleStage, AWarpCutShortByTheStageChangeTakesItsTrailAlong) {
  EnterCorridor(0, 7, 5, "2,1,2,3,0", "pad,0,0,0,4,1,255,255,255");
  SkipIntro();
  for (int i = 0; i < 17; ++i) p.Tick({KEY_RIGHT});
  p.Ticks(5);
  ASSERT_EQ(g.Trail, 1) << "the warp is under way";
  // The trail flag belongs to the game and not to the stage, so nothing clears it merely because
  // the warping player goes away. The stage is left in the middle of the warp, before its normal
  // end could reset the flag.
  g.ChangeStage(g.FirstTitle);
  EXPECT_EQ(g.Trail, 0);
}

TEST_F(PuzzleStage, WarpZoomsInAndBackAndLocksTheKeys) {
  // A pad on (2, 1) sends the player to (4, 1); the goal is out of the way.
  CStagePZL& s = EnterCorridor(0, 7, 5, "2,1,2,3,0", "pad,0,0,0,4,1,255,255,255");
  SkipIntro();
  g.Zoom = 1.0f;
  for (int i = 0; i < 17; ++i) p.Tick({KEY_RIGHT});
  CPlayerPZL& player = Player(s);
  ASSERT_EQ(player.Warping, 1);

  float top = 0.0f;
  bool keysIgnored = true;
  for (int i = 0; i < 60 && player.Warping; ++i) {
    if (i == 10) {
      p.Tick({kModeChange});
    } else if (i == 20) {
      p.Tick({kMenuKey});
    } else {
      p.Tick();
    }
    top = std::max(top, g.Zoom);
    // The result is gathered on every tick of the warp, so a key that is acted on some ticks after
    // its press fails the test as well. The presses on ticks 10 and 20 both fall inside the warp.
    keysIgnored &= g.CursorControl == 0 && s.Paused == 0;
  }
  EXPECT_TRUE(keysIgnored) << "control change and pause wait for the warp's end";
  EXPECT_NEAR(top, 1.6f, 0.03f);
  p.Ticks(15);
  // The warp zooms in steps of 0.02: up from 1.0 to about 1.6, then back down to 1.02, where one
  // more step would have closed the gap.
  EXPECT_NEAR(g.Zoom, 1.02f, 0.001f) << "one step short of where it started";
  EXPECT_FLOAT_EQ(player.Pos.x, 128.0f) << "sent to (4, 1)";
  EXPECT_FLOAT_EQ(g.ViewCenter.x, 128.0f);
  EXPECT_GE(g.Zoom, 1.0f - 1e-5f) << "never below the zoom the warp started from";
}

class PauseMenu : public PuzzleStage {
 protected:
  CStagePZL& OpenPause(int stage) {
    g.StagePZLTable[stage] = CorridorRecord(6, 4);
    CStagePZL& s = p.Enter(stage);
    SkipIntro();
    p.Tap(kMenuKey);
    return s;
  }
  // Down to item n of the pause menu and decide it; the question's text follows.
  std::string Choose(int n) {
    // The mark is taken after the cursor has moved and before the decision, so the returned text
    // holds just what the question lays out.
    for (int i = 0; i < n; ++i) p.Tap(KEY_DOWN);
    const size_t mark = p.GlyphMark();
    p.Tap(kDecide);
    return p.GlyphText(mark);
  }
  // Answer 0 is the first item, "はい" or the lone way back to the game, and 1 is "いいえ". The delay
  // has to run out first, or the question would not yet take the keys.
  void Answer(int n) {
    p.Ticks(5);  // the question's input delay
    for (int i = 0; i < n; ++i) p.Tap(KEY_DOWN);
    p.Tap(kDecide);
  }
};

TEST_F(PauseMenu, OpensWithItsSoundAndFreezesThePlay) {
  g.StagePZLTable[0] = CorridorRecord(6, 4);
  CStagePZL& s = p.Enter(0);
  SkipIntro();
  const size_t mark = p.GlyphMark();
  const int pauseSounds = p.Plays(12);
  // A single tick and not a tap, so that the checks see the very tick on which the menu opens.
  p.Tick({kMenuKey});
  EXPECT_EQ(s.Paused, 1);
  EXPECT_EQ(p.Plays(12), pauseSounds + 1);
  ASSERT_NE(s.Menu, nullptr);
  EXPECT_EQ(s.Menu->Items.size(), 4u);
  EXPECT_EQ(p.GlyphText(mark),
            "このステージをやり直すステージ選択に戻るタイトルに戻るゲームを再開する");
  EXPECT_FLOAT_EQ(s.Menu->Pos.x, 240.0f);
  EXPECT_FLOAT_EQ(s.Menu->Pos.y, 304.0f);
  EXPECT_NE(s.Menu->Dim, nullptr);

  const float x = Player(s).Pos.x;
  // Frame and position are read after the menu has opened, and the right key is then held for 20
  // ticks, longer than a step of one tile needs, so a play that kept running would show in both.
  const int frame = s.Frame;
  const int cursorSounds = p.Plays(8);
  for (int i = 0; i < 20; ++i) p.Tick({KEY_RIGHT});
  p.Tap(KEY_DOWN);  // the menu takes keys from its first tick
  EXPECT_FLOAT_EQ(Player(s).Pos.x, x);
  EXPECT_EQ(s.Frame, frame) << "no frames are counted while the menu has the keys";
  EXPECT_EQ(s.Menu->GetCursor(), 1);
  EXPECT_EQ(p.Plays(8), cursorSounds + 1);

  // "ゲームを再開する": play goes on after five still ticks.
  p.Tap(KEY_DOWN);
  p.Tap(KEY_DOWN);
  const int decides = p.Plays(6);
  p.Tick({kDecide});
  EXPECT_EQ(p.Plays(6), decides + 1);
  EXPECT_EQ(s.Paused, 0);
  EXPECT_EQ(s.Menu, nullptr);
  EXPECT_EQ(Player(s).Frozen, 1);
  // The countdown may already have lost one on the deciding tick, so 4 is accepted beside 5. The
  // next five ticks must leave the player in place and the five after them must move it, although
  // the key stays down throughout.
  EXPECT_GE(Player(s).FreezeCountdown, 4);
  for (int i = 0; i < 5; ++i) p.Tick({KEY_RIGHT});
  EXPECT_FLOAT_EQ(Player(s).Pos.x, x);
  for (int i = 0; i < 5; ++i) p.Tick({KEY_RIGHT});
  EXPECT_GT(Player(s).Pos.x, x);
}

TEST_F(PauseMenu, RetryMessagesByChapterAndContinues) {
  struct Case {
    int stage;
    int continues;
    int clearedInChapter;
    const char* message;
    int items;
  };
  // Stages 20 and 22 are in chapter 4, 35 is in chapter 7 and 10 in chapter 2, by division by 5.
  // The count is offered in chapters 4 and 7 until the chapter is cleared; elsewhere the plain
  // question comes, whatever the counter says, -1 included.
  const Case cases[] = {
      {20, 3, 0, "このステージをやり直します（残りコンティニュー回数：3回）よろしいですか？", 2},
      {35, 25, 0, "このステージをやり直します（残りコンティニュー回数：25回）よろしいですか？", 2},
      {20, 0, 0, "コンティニューすることはできません", 1},
      {22, 3, 3, "このステージをやり直しますよろしいですか？", 2},  // chapter 4 cleared
      {10, -1, 0, "このステージをやり直しますよろしいですか？", 2},
      {10, 3, 0, "このステージをやり直しますよろしいですか？", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    g.Continues = c.continues;
    CSaveRecords::InitSaveData(g.Progress);
    // The integer division finds the chapter's first stage: 22 / 5 * 5 is 20, so three marks fall
    // on 20, 21 and 22.
    for (int i = 0; i < c.clearedInChapter; ++i) g.Progress.Cleared[(c.stage / 5) * 5 + i] = 1;
    CStagePZL& s = OpenPause(c.stage);
    const std::string question = Choose(0);
    ASSERT_NE(s.SubMenu, nullptr);
    EXPECT_EQ(s.Menu, nullptr);
    EXPECT_THAT(question, HasSubstr(c.message));
    EXPECT_EQ(s.SubMenu->Items.size(), static_cast<size_t>(c.items));
    ASSERT_NE(s.SubMenu->Message, nullptr);
    // The items are laid out before the message, so the glyph text begins with them: the two
    // answers run together, or the single way back when no continue is left.
    EXPECT_THAT(question, ::testing::StartsWith(c.items == 1 ? "ゲームに戻る" : "はいいいえ"));
    if (c.items == 1) {
      // Centred on the screen line by line, then 80 to the left over the play field:
      // 17 glyphs of 24 laid out from 32 centre to start at 104, so at 24.
      EXPECT_FLOAT_EQ(s.SubMenu->Message->Glyphs[0]->Pos.x, 24.0f);
    }
  }
}

TEST_F(PauseMenu, RetrySpendsAContinueAndRestartsTheStage) {
  g.Continues = 3;
  CStagePZL& s = OpenPause(20);
  g.Zoom = 1.5f;
  Choose(0);
  Answer(0);
  EXPECT_EQ(g.Continues, 2);
  EXPECT_EQ(g.EventsEnabled, 0);
  EXPECT_FLOAT_EQ(g.SavedZoom, 1.5f);
  EXPECT_EQ(s.Paused, 0);
  ASSERT_NE(s.Fade, nullptr);
  CPlayerPZL* before = s.PuzzlePlayer;
  EXPECT_TRUE(before->Held());

  // Pausing again during the fade opens nothing and spends nothing.
  p.Tap(kMenuKey);
  EXPECT_EQ(s.Paused, 0);
  EXPECT_EQ(s.Menu, nullptr);
  p.Ticks(9);
  EXPECT_NE(s.Fade, nullptr) << "still fading";
  p.Tick();  // the sixteenth tick of the plate switches to this very stage
  EXPECT_EQ(p.Current(), &s);
  EXPECT_EQ(s.Fade, nullptr) << "a new visit";
  EXPECT_EQ(s.IntroCounter, 0);
  EXPECT_EQ(g.Continues, 2);
  EXPECT_FLOAT_EQ(g.Zoom, 0.2f) << "the restart's intro starts far out";
  // The intro climbs 0.01 a tick toward the zoom the retry was chosen at; its 121
  // ticks and the run's last ten steps end it at 0.2 + 1.31.
  p.Ticks(kIntroTicks + 15);
  // 121 intro ticks and ten more steps make 131 steps of 0.01. The target is SavedZoom, 1.5, so
  // the climb ends about one step past it and not at the 1.0 of a first visit.
  EXPECT_NEAR(g.Zoom, 1.51f, 0.011f);
}

TEST_F(PauseMenu, NoContinuesLeftOnlyGoesBackToTheGame) {
  g.Continues = 0;
  CStagePZL& s = OpenPause(20);
  Choose(0);
  Answer(0);
  EXPECT_EQ(s.Paused, 0);
  EXPECT_EQ(s.SubMenu, nullptr);
  EXPECT_EQ(s.Fade, nullptr);
  // Unlike the pause menu's resume item, this way back sets no freeze countdown, so Frozen is
  // already 0.
  EXPECT_EQ(Player(s).Frozen, 0) << "play goes on at once";
  EXPECT_EQ(g.Continues, 0);
}

// Outside chapters 4 and 7 the counter is not offered, but a retry still spends one
// while any are left; at 0 it stays 0 (-1 would mean unlimited).
TEST_F(PauseMenu, RetryWithNoContinuesLeftInAnotherChapterKeepsTheCounterAtZero) {
  g.Continues = 0;
  CStagePZL& s = OpenPause(12);
  EXPECT_THAT(Choose(0), HasSubstr("このステージをやり直しますよろしいですか？"));
  Answer(0);
  EXPECT_EQ(g.Continues, 0);
  ASSERT_NE(s.Fade, nullptr) << "the stage starts again";
  for (int i = 0; i < 30 && s.Fade; ++i) p.Tick();
  EXPECT_EQ(s.Fade, nullptr) << "a new visit";
  EXPECT_EQ(p.Current(), &s);
  EXPECT_EQ(g.Continues, 0);
}

// The way back must keep the place: the menu returns with its cursor on item 2, the one that led
// to the question, and the key used for the answer must not move it in the ticks that follow.
TEST_F(PauseMenu, NoRestoresThePauseMenuAtTheChoice) {
  CStagePZL& s = OpenPause(3);
  Choose(2);
  Answer(1);
  ASSERT_NE(s.Menu, nullptr);
  EXPECT_EQ(s.SubMenu, nullptr);
  EXPECT_EQ(s.Paused, 1);
  EXPECT_EQ(s.Menu->GetCursor(), 2);
  p.Ticks(5);
  EXPECT_EQ(s.Menu->GetCursor(), 2);
}

TEST_F(PauseMenu, MenuKeyClosesBothMenusAndResumes) {
  CStagePZL& s = OpenPause(3);
  Choose(1);
  ASSERT_NE(s.SubMenu, nullptr);
  // The task count is taken while the question is open. Closing must remove its texts from the
  // task list and not just drop the SubMenu pointer, so the count has to fall.
  const int tasks = g.Tasks->GetNumActiveTask();
  p.Tap(kMenuKey);
  EXPECT_EQ(s.Paused, 0);
  EXPECT_EQ(s.SubMenu, nullptr);
  EXPECT_LT(g.Tasks->GetNumActiveTask(), tasks) << "the question's texts are gone";
  EXPECT_EQ(Player(s).Frozen, 0);
}

TEST_F(PauseMenu, LeavingForTheSelectOrTheTitle) {
  struct Case {
    const char* what;
    int stage, continues, choice;
    int target;  // offset from FirstSelect, or -1 for the title
    int continuesAfter;
    bool marksReset;
  };
  // Only leaving for the select from chapter 7 with nothing left starts that chapter over: 30
  // continues and its marks wiped. With 2 left, from chapter 2, or on the way to the title,
  // counter and marks stay as they were.
  const Case cases[] = {
      {"select, chapter 7 out of continues", 36, 0, 1, 7, 30, true},
      {"select, chapter 7 with continues", 36, 2, 1, 7, 2, false},
      {"select, chapter 2", 12, 0, 1, 2, 0, false},
      {"title", 36, 0, 2, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.Continues = c.continues;
    CSaveRecords::InitSaveData(g.Progress);
    // 36 / 5 * 5 is 35, the chapter's first stage; its mark stands for the progress that may be
    // wiped. The zoom is set off 1.0 so that the reset on the way to the select can be seen.
    g.Progress.Cleared[c.stage / 5 * 5] = 1;
    g.SavedZoom = 1.4f;
    OpenPause(c.stage);
    Choose(c.choice);
    Answer(0);
    // The music stops with the answer, while the stage is still fading; the switch itself follows
    // within the 16 ticks.
    EXPECT_FALSE(g.IsMusicPlaying());
    p.Ticks(16);
    EXPECT_EQ(g.CurrentStage, c.target < 0 ? g.FirstTitle : g.FirstSelect + c.target);
    EXPECT_FALSE(g.GetInput()->IsRecording()) << "the switch stops the key log";
    EXPECT_EQ(g.Continues, c.continuesAfter);
    EXPECT_EQ(g.Progress.Cleared[c.stage / 5 * 5], c.marksReset ? 0 : 1);
    if (c.target >= 0) {
      EXPECT_FLOAT_EQ(g.SavedZoom, 1.0f);
      EXPECT_EQ(g.EventsEnabled, 1);
    }
  }
}

class StageClear : public PuzzleStage {
 protected:
  // Walks right from (1, 1) onto the goal and returns the tick the clear started on.
  int WalkToGoal(CStagePZL& s, int tiles) {
    SkipIntro();
    int ticks = 0;
    // Each tile takes 17 ticks; five spare ones cover the tick between reaching the goal and the
    // start of the clear. For three tiles the walk gives up after 56 ticks, and the expectation
    // below then fails.
    while (!s.Clearing && ticks < tiles * 17 + 5) {
      p.Tick({KEY_RIGHT});
      ++ticks;
    }
    EXPECT_EQ(s.Clearing, 1);
    return ticks;
  }
};

TEST_F(StageClear, StartsAtTheEndOfTheStepAndLeavesForTheSelectOnFrame190) {
  CStagePZL& s = EnterCorridor(7);
  const float volume = g.Music->GetVolume();
  const int clearSounds = p.Plays(13);
  SkipIntro();
  // Three tiles are 51 ticks, and the first 50 must not start the clear. Tick 51 ends the step and
  // sets StateFlag; the stage acts on it in tick 52.
  for (int i = 0; i < 3 * 17 - 1; ++i) {
    p.Tick({KEY_RIGHT});
    ASSERT_EQ(s.Clearing, 0) << "not while stepping onto the goal, tick " << i;
  }
  p.Tick({KEY_RIGHT});
  EXPECT_EQ(Player(s).StateFlag, 1);
  p.Tick({KEY_RIGHT});
  ASSERT_EQ(s.Clearing, 1);
  // Well over a hundred ticks have passed since the stage was entered, so a Frame of 2 shows that
  // it counts from the start of the clear. The frame numbers below are all on that count.
  EXPECT_EQ(s.Frame, 2);
  EXPECT_TRUE(Player(s).Held());
  EXPECT_EQ(p.Plays(13), clearSounds + 1);
  EXPECT_FLOAT_EQ(g.Music->GetVolume(), volume / 5);

  RunThrough(s, 10);
  ASSERT_NE(s.ClearFlash, nullptr);
  EXPECT_EQ(s.ClearFlash->Color.ToARGB(), 0xFFFFFFFFu) << "the white flash";
  RunThrough(s, 25);
  EXPECT_EQ(Alpha(*s.ClearFlash), 0) << "cleared for the banner";
  int banners = 0;
  // Each plate adds at most one, even if it meets both conditions. The start band is still in the
  // list although its height has shrunk to 0, hence the fifth.
  for (CSomeText* t : p.Tasks<CSomeText>(kKindScreen))
    banners += t->Texture == g.Textures[16] || dynamic_cast<CTextBack*>(t) != nullptr;
  EXPECT_EQ(banners, 4 + 1) << "the clear banner's four, and the start band";

  // The stage is recorded on frame 175 itself, so 174 must still show no mark. The fade begins on
  // the same frame: 175 to 189 are 15 frames, which is the FadeCounter read before frame 190
  // leaves.
  RunThrough(s, 174);
  EXPECT_EQ(g.Progress.Cleared[7], 0);
  RunThrough(s, 175);  // recorded; the fade to black starts, the camera closes in
  EXPECT_EQ(g.Progress.Cleared[7], 1);
  EXPECT_EQ(g.Progress.Chapter, 1);
  EXPECT_EQ(g.Progress.Route[0] + g.Progress.Route[1] + g.Progress.Route[2], 0);
  ASSERT_NE(s.Fade, nullptr);
  const float zoom = g.Zoom;
  RunThrough(s, 189);
  EXPECT_GT(g.Zoom, zoom);
  EXPECT_FLOAT_EQ(g.ViewCenter.x, Player(s).Pos.x);
  EXPECT_EQ(p.Current(), &s);
  EXPECT_EQ(s.Fade->FadeCounter, 15);
  EXPECT_FLOAT_EQ(g.Music->GetVolume(), volume / 5) << "a fifth until the stage is left";
  p.Tick();  // 190
  EXPECT_EQ(g.CurrentStage, g.FirstSelect + 1);
  EXPECT_EQ(g.EventsEnabled, 1);
  EXPECT_FALSE(g.IsMusicPlaying());
}

TEST_F(StageClear, BonusRoutesAndTheEnding) {
  struct Case {
    const char* what;
    int stage;
    bool special;
    int target;  // stage index
    int route;   // -1 none
    int leaveFrame;
  };
  // The last stages of chapters 2, 4 and 6 open routes 0, 1 and 2, if the special item was taken.
  // Stage 13 shows that the item alone is not enough: it leads to the select of its own chapter,
  // 13 / 5 = 2.
  const Case cases[] = {
      {"stage 14 with the special item", 14, true, g.FirstEvent + 6, 0, 190},
      {"stage 14 without it", 14, false, g.FirstSelect + 2, -1, 190},
      {"stage 24 with it", 24, true, g.FirstEvent + 11, 1, 190},
      {"stage 34 with it", 34, true, g.FirstEvent + 16, 2, 190},
      {"a special item elsewhere opens nothing", 13, true, g.FirstSelect + 2, -1, 190},
      {"the last stage", 44, false, g.FirstEvent + 26, -1, 330},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSaveRecords::InitSaveData(g.Progress);
    // The special item on (2, 1), on the way to the goal on (4, 1).
    CStagePZL& s = EnterCorridor(c.stage, 6, 4, c.special ? "2,1,2,2,0" : "");
    WalkToGoal(s, 3);
    EXPECT_EQ(Player(s).SpecialTaken, c.special ? 1 : 0);
    RunThrough(s, c.leaveFrame - 1);
    EXPECT_EQ(p.Current(), &s) << "one frame before leaving";
    if (c.stage == 44) {
      EXPECT_EQ(s.Ending, 1);
      // 2.125 is 255 / 120: over the 120 frames checked below, the step covers the whole alpha
      // range. The value is exact in a float, so plain equality works; after the stage is left the
      // same step runs with its sign turned.
      EXPECT_EQ(g.WhiteFadeStep, 2.125f);
      ASSERT_NE(s.Fade, nullptr);
      EXPECT_EQ(s.Fade->Color.ToARGB(), 0xFFFFFFFFu) << "the white plate of frame 270";
    }
    p.Tick();
    EXPECT_EQ(g.CurrentStage, c.target);
    EXPECT_EQ(g.Progress.Cleared[c.stage], 1);
    // A case without a route has -1, which matches no r, so all three flags must then be 0.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(g.Progress.Route[r], r == c.route ? 1 : 0) << r;
    if (c.stage == 44) {
      EXPECT_EQ(g.WhiteFadeStep, -2.125f);
      EXPECT_EQ(g.WhiteFadeCounter, 0);
      EXPECT_EQ(g.WhiteFadeFrames, 120);
    }
  }
}

TEST(StageTargets, ATargetOutsideItsGroupGoesToTheTitleScreen) {
  struct Case {
    const char* what;
    int puzzles, events, stage;
    bool special, viaPause;
    const char* logged;
  };
  // Each count is cut so that the target is just not there: 20 events end at 19 and 5 end at 4,
  // short of 26 and 6. With 46 puzzle stages number 45 exists, but 45 / 5 asks for select 9.
  const Case cases[] = {
      {"the ending without event 26", 45, 20, 44, false, false, "no event stage 26"},
      {"a bonus route without event 6", 45, 5, 14, true, false, "no event stage 6"},
      {"a clear in a tenth chapter", 46, 28, 45, false, false, "no chapter-select stage 9"},
      {"the pause's stage select in a tenth chapter", 46, 28, 45, false, true,
       "no chapter-select stage 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The number of stages is fixed when the game is made, so each case builds its own game
    // instead of using the fixture's.
    PuzzleGame p(c.puzzles, c.events);
    CACTGame& g = p.G();
    g.StagePZLTable[c.stage] = CorridorRecord(6, 4, c.special ? "2,1,2,2,0" : "");
    CStagePZL& s = p.Enter(c.stage);
    p.Ticks(kIntroTicks);
    qm::LogCapture log;
    if (c.viaPause) {
      p.Tap(kMenuKey);
      p.Tap(KEY_DOWN);
      p.Tap(kDecide);
      p.Ticks(5);
      p.Tick({kDecide});
    } else {
      for (int i = 0; i < 3 * 17; ++i) p.Tick({KEY_RIGHT});
    }
    // The ending needs the longest wait, 330 frames from the start of the clear, so 400 ticks are
    // enough for each way out. The loop stops on the first tick that has another stage current.
    for (int guard = 0; p.Current() == &s && guard < 400; ++guard) p.Tick();
    EXPECT_EQ(g.CurrentStage, g.FirstTitle);
    EXPECT_THAT(log.Text(), HasSubstr(c.logged));
  }
}

}  // namespace
