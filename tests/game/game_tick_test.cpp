// The tick: music, input, the stage's Move, then the walk over every task, and the
// stage list with its changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "engine/music.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "game_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Shared log of the tests below: stages and tasks append a line as they run or die, and the exact
// sequence is compared. Tasks outliving a test may still log their end, so the GameTick fixture
// empties it before making each game.
std::vector<std::string> g_trace;

// A mover whose Move and Update the test writes.
class CScriptedTask : public CMover {
 public:
  explicit CScriptedTask(std::string name, bool freeze = true) : Name(std::move(name)) {
    FreezeOnPause = freeze ? 1 : 0;
  }
  // Logging the destruction shows when a task went, not just that it did, so a trace can place a
  // deletion between two steps of the walk.
  ~CScriptedTask() override { g_trace.push_back("gone " + Name); }

  // The hook comes last because it may change the stage, which destroys this very task. After
  // onMove returns, no member may be touched.
  void Move(const SKeyState&) override {
    ++moves;
    g_trace.push_back("move " + Name);
    if (onMove) onMove();
  }
  // Without a hook the task stays alive. A false result makes the walk delete it, unless the hook
  // itself has already destroyed it through a stage change.
  bool Update(const SKeyState&) override {
    g_trace.push_back("update " + Name);
    return onUpdate ? onUpdate() : true;
  }

  std::string Name;
  std::function<void()> onMove;
  std::function<bool()> onUpdate;
  int moves = 0;
};
QM_TASK_FITS(CScriptedTask);

class GameTick : public ::testing::Test {
 protected:
  // Builds a game with stages A and B, enters A and marks it running by hand, so one Move runs a
  // whole tick. The stages vector holds the same pointers as the game's list, letting a test swap
  // a hook later.
  void SetUp() override {
    g_trace.clear();
    CACTGame& g = h.Make();
    for (const char* name : {"A", "B"}) {
      auto* stage = new CScriptedStage(name);
      // The lambda reads stageResult through the fixture at each call, so a test can stop the
      // stage, or let it go on, after SetUp has run.
      stage->onMove = [this, stage](const SKeyState&) {
        g_trace.push_back("stage " + stage->Name);
        return stageResult;
      };
      stages.push_back(stage);
      g.Stages.push_back(stage);
    }
    g.SetStage(0);
    g.StageRunning = 1;
  }
  void TearDown() override { h.game.reset(); }
  CACTGame& G() { return *h.game; }

  HeadlessGame h;
  std::vector<CScriptedStage*> stages;
  bool stageResult = true;
};

TEST_F(GameTick, StageMovesFirstThenEveryTaskMovesAndUpdatesInOrder) {
  auto* a = new CScriptedTask("a");
  auto* b = new CScriptedTask("b");
  new CScriptedTask("c");
  // Returning false after b's Move and Update puts "gone b" before "move c": the deletion is
  // immediate, not saved for the end of the walk. With "late" added, a, c and late remain, hence
  // the count of 3.
  b->onUpdate = [] { return false; };  // b is done
  a->onUpdate = [] {
    new CScriptedTask("late");  // made during the walk: it runs in this walk too
    return true;
  };
  G().Move();
  EXPECT_THAT(g_trace, ElementsAre("stage A", "move a", "update a", "move b", "update b", "gone b",
                                   "move c", "update c", "move late", "update late"));
  EXPECT_EQ(G().Tasks->GetNumActiveTask(), 3);
}

TEST_F(GameTick, ATaskDeletingOthersDuringTheWalk) {
  // a owns b and deletes it, the very next task; c deletes a, which has run, and
  // makes e, which takes a's slot yet runs last.
  auto* a = new CScriptedTask("a");
  auto* b = new CScriptedTask("b");
  auto* c = new CScriptedTask("c");
  new CScriptedTask("d");
  // The walk may not hold on to a next task fetched before Update: b is that next task and is
  // freed here. The trace must go from "gone b" straight to c.
  a->onUpdate = [&b] {
    delete b;
    b = nullptr;
    return true;
  };
  CScriptedTask* e = nullptr;
  c->onUpdate = [&a, &e] {
    delete a;
    a = nullptr;
    e = new CScriptedTask("e");
    return true;
  };
  // The address is kept now because c's hook nulls a during the walk. Finding e at that address
  // while it still runs after d shows that the walk follows the order of making, not the order of
  // slots.
  void* walked = a;
  G().Move();
  EXPECT_EQ(static_cast<void*>(e), walked) << "a freed slot is the next one handed out";
  EXPECT_THAT(g_trace, ElementsAre("stage A", "move a", "update a", "gone b", "move c", "update c",
                                   "gone a", "move d", "update d", "move e", "update e"));
  EXPECT_EQ(G().Tasks->GetNumActiveTask(), 3);
}

TEST_F(GameTick, AStageThatStopsStillRunsItsTasksThisTickAndNothingAfter) {
  new CScriptedTask("a");
  // A false from the stage clears StageRunning but does not cut the current tick short: task a
  // still moves and updates, and only the later ticks do nothing.
  stageResult = false;
  G().Move();
  EXPECT_THAT(g_trace, ElementsAre("stage A", "move a", "update a"));
  EXPECT_EQ(G().StageRunning, 0);
  g_trace.clear();
  G().Move();
  G().Move();
  EXPECT_TRUE(g_trace.empty());
  // A stage change starts it all again.
  stageResult = true;
  // ChangeStage destroys the leftover task, giving "gone a", and sets the stage running again. The
  // following Move then logs only "stage B", as B has no tasks.
  G().ChangeStage(1);
  G().Move();
  EXPECT_THAT(g_trace, ElementsAre("gone a", "stage B"));
}

TEST_F(GameTick, TheApplicationPauseStopsTheTickBeforeTheStage) {
  new CScriptedTask("a");
  G().Pause = 1;
  G().Move();
  EXPECT_TRUE(g_trace.empty());
}

TEST_F(GameTick, AStageChangeInsideTheWalkEndsItThere) {
  // This task is made by the new stage's Init while the old walk is still on the stack. Unlike a
  // task simply added during a walk, it must wait for the next tick.
  stages[1]->onInit = [] { new CScriptedTask("new"); };
  auto* changer = new CScriptedTask("changer");
  new CScriptedTask("after");
  changer->onUpdate = [this] {
    G().ChangeStage(1);  // destroys every task, this one too
    return false;        // which the walk must not act on
  };
  G().Move();
  EXPECT_THAT(g_trace, ElementsAre("stage A", "move changer", "update changer", "gone changer",
                                   "gone after"));
  EXPECT_EQ(G().CurrentStage, 1);
  EXPECT_EQ(G().Tasks->GetNumActiveTask(), 1);

  // The new stage's tasks first move in the next tick.
  g_trace.clear();
  G().Move();
  EXPECT_THAT(g_trace, ElementsAre("stage B", "move new", "update new"));
}

TEST_F(GameTick, AStageChangeInATasksMoveSkipsItsUpdate) {
  auto* changer = new CScriptedTask("changer");
  // The task is destroyed inside its own Move, so the walk has to notice the stage change before
  // calling Update on it.
  changer->onMove = [this] { G().SetStage(1); };
  G().Move();
  EXPECT_THAT(g_trace, ElementsAre("stage A", "move changer", "gone changer"));
}

TEST_F(GameTick, AStageChangeInTheStagesMoveWalksTheNewStagesTasks) {
  new CScriptedTask("old");
  stages[1]->onInit = [] { new CScriptedTask("new"); };
  // This replaces the logging hook, so no "stage A" line appears. The change happens before the
  // walk begins, so the new stage's tasks run in this same tick.
  stages[0]->onMove = [this](const SKeyState&) {
    G().SetStage(1);
    return true;
  };
  G().Move();
  EXPECT_THAT(g_trace, ElementsAre("gone old", "move new", "update new"));
}

TEST_F(GameTick, WhilePausedOnlyTasksThatDoNotFreezeRun) {
  auto* frozen = new CScriptedTask("frozen", true);
  auto* menu = new CScriptedTask("menu", false);
  stages[0]->Paused = 1;
  G().Move();
  EXPECT_EQ(frozen->moves, 0);
  EXPECT_EQ(menu->moves, 1);
  // The pause is looked up for every task: the menu lifts it, the next task runs.
  menu->onUpdate = [this] {
    stages[0]->Paused = 0;
    return true;
  };
  // Made last, so it stands behind menu in the walk. In the second tick frozen is passed while the
  // pause still holds and stays at 0 moves, menu lifts the pause, and later gets its 1 move.
  auto* later = new CScriptedTask("later", true);
  G().Move();
  EXPECT_EQ(frozen->moves, 0);
  EXPECT_EQ(later->moves, 1);
}

TEST_F(GameTick, MusicThatEndedStartsAgainAndStoppedMusicStaysStopped) {
  h.Write("music/BGM1.mp3", "not really music");
  G().PlayBGM(1);
  h.audio.Events.clear();
  G().Move();
  EXPECT_TRUE(h.audio.Events.empty());

  // The track running out by itself makes the next tick rewind and restart it. After StopBGM the
  // same tick must stay silent, so the two kinds of silence have to be told apart.
  h.audio.EndMusic();
  G().Move();
  EXPECT_THAT(h.audio.Events, ElementsAre("music-position 0", "music-run"));

  G().StopBGM();
  h.audio.Events.clear();
  G().Move();
  EXPECT_TRUE(h.audio.Events.empty());
}

TEST_F(GameTick, TheKeysOfTheTickReachTheStage) {
  // The key is never released, so the first tick reports it as pushed and the second as held. The
  // stage sees the state read in its own tick.
  h.input.Press(0x2C);  // Z
  SKeyState seen{};
  stages[0]->onMove = [&seen](const SKeyState& keys) {
    seen = keys;
    return true;
  };
  G().Move();
  EXPECT_EQ(seen.State[KEY_Z], KEYSTATE_PUSHED);
  G().Move();
  EXPECT_EQ(seen.State[KEY_Z], KEYSTATE_HELD);
}

TEST_F(GameTick, KeyLogSwitchesDriveTheInput) {
  G().StartInputRecording();
  EXPECT_TRUE(G().GetInput()->IsRecording());
  G().Move();
  G().Move();
  // Recording adds one entry per tick, so two ticks give two.
  EXPECT_EQ(G().GetInput()->GetKeyLog().size(), 2u);
  G().StopInputRecording();
  EXPECT_FALSE(G().GetInput()->IsRecording());

  G().ReplayMode = 1;
  G().LoadReplay({"#0", "0,0,0,0,128,0,0,0,0,0,0,0,0"});
  G().StartInputPlayback();
  EXPECT_TRUE(G().GetInput()->IsPlaying());
  G().StopReplay();
  EXPECT_FALSE(G().GetInput()->IsPlaying());
  EXPECT_EQ(G().ReplayMode, 0);
}

// The stage list, built from the makers with E event and P puzzle records.
class StageList : public ::testing::Test {
 protected:
  // One record per maker call, in call order, which lets a test check the order of creation
  // separately from the resulting list.
  struct Made {
    std::string group;
    int arg;
  };

  // The script files are written before CreateStages runs because the numbers of event and play
  // stages come from them. Leaving Title unset exercises the case of a missing maker.
  void Build(int events, int puzzles, bool withoutTitle = false) {
    for (int i = 0; i < events; ++i)
      h.Write("script/EventStagePZL" + std::to_string(i) + ".bin", "#0\nE");
    for (int i = 0; i < puzzles; ++i)
      h.Write("script/StagePZL" + std::to_string(i) + ".bin", "#0\nP");
    CACTGame& g = h.Make();
    // The group name is captured by value, as the makers stay in the factory after this function
    // returns. Makers that take no index are wrapped to pass 0, hence names such as "credit0".
    auto maker = [this](std::string group) {
      return [this, group](int arg) -> CStage* {
        made.push_back({group, arg});
        return new CScriptedStage(group + std::to_string(arg));
      };
    };
    SStageFactory& f = g.StageFactory;
    f.Credit = [m = maker("credit")] { return m(0); };
    if (!withoutTitle) f.Title = [m = maker("title")] { return m(0); };
    f.Event = maker("event");
    f.Select = maker("select");
    f.Play = maker("play");
    f.Result = [m = maker("result")] { return m(0); };
    f.ConvTest = [m = maker("convtest")] { return m(0); };
    g.CreateStages();
  }
  // The cast holds only for stages built by the makers above. In a list built without a title,
  // index 1 comes from elsewhere and must not be read through this.
  CScriptedStage* At(int i) { return static_cast<CScriptedStage*>(h.game->Stages.at(i)); }

  HeadlessGame h;
  std::vector<Made> made;
};

TEST_F(StageList, GroupsFollowEachOtherInTheirOrder) {
  Build(3, 2);
  CACTGame& g = *h.game;
  // The fixed 13 are one credit, one title, nine selects, one result and one convtest. With 3
  // events and 2 puzzles the list is credit 0, title 1, events 2 to 4, selects 5 to 13, plays 14
  // and 15, result 16, convtest 17.
  ASSERT_EQ(g.StageCount(), 3 + 2 + 13);
  EXPECT_EQ(g.FirstCredit, 0);
  EXPECT_EQ(g.FirstTitle, 1);
  EXPECT_EQ(g.FirstEvent, 2);
  EXPECT_EQ(g.FirstSelect, 2 + 3);
  EXPECT_EQ(g.FirstPlay, 11 + 3);
  EXPECT_EQ(g.FirstResult, 11 + 3 + 2);
  for (int c = 0; c < 9; ++c) EXPECT_EQ(At(2 + 3 + c)->Name, "select" + std::to_string(c));
  EXPECT_EQ(At(2)->Name, "event0");
  EXPECT_EQ(At(4)->Name, "event2");
  EXPECT_EQ(At(15)->Name, "play1");
  EXPECT_EQ(At(16)->Name, "result0");
  EXPECT_EQ(At(17)->Name, "convtest0");
  // Made in list order.
  ASSERT_EQ(made.size(), 18u);
  EXPECT_EQ(made[0].group, "credit");
  EXPECT_EQ(made[17].group, "convtest");
}

TEST_F(StageList, SetStageWrapsEveryIndexIntoTheList) {
  Build(3, 2);
  CACTGame& g = *h.game;
  const int count = g.StageCount();  // 18
  // The remainder in C++ keeps the sign of the dividend, so negative indices need the count added
  // afterwards: -19 % 18 is -1, which becomes 17. INT_MIN leaves -2 and enters 16. Adding after
  // the remainder also keeps the extremes from overflowing.
  struct Case {
    int32_t index;
    int32_t entered;
  } cases[] = {{0, 0},
               {5, 5},
               {-1, count - 1},
               {count, 0},
               {-count, 0},
               {-count - 1, 17},
               {3 * count + 4, 4},
               {INT_MAX, INT_MAX % count},
               {INT_MIN, (INT_MIN % count + count) % count}};
  for (const Case& c : cases) {
    // Init counts are compared with their earlier value because several cases enter the same
    // stage. Indices 18 and -18 both enter stage 0, one right after the other, and Init must run
    // again even for the stage already current.
    const int before = At(c.entered)->inits;
    g.SetStage(c.index);
    EXPECT_EQ(g.CurrentStage, c.entered) << c.index;
    EXPECT_EQ(At(c.entered)->inits, before + 1) << c.index;
  }
}

TEST_F(StageList, SetStageClearsTheTasksBeforeTheNewStageStarts) {
  Build(0, 0);
  CACTGame& g = *h.game;
  new CScriptedTask("old");
  // Starting at -1 tells an Init that never ran apart from one that found no tasks.
  int tasksSeenByInit = -1;
  At(1)->onInit = [&] { tasksSeenByInit = g.Tasks->GetNumActiveTask(); };
  g.SetStage(1);
  EXPECT_EQ(tasksSeenByInit, 0);
}

TEST_F(StageList, ChangeStageRunsTheStageAndStartsTheFrame) {
  Build(1, 1);
  CACTGame& g = *h.game;
  g.StageRunning = 0;
  g.TimeScale = 0.25f;
  // One event puts FirstSelect at 3, so this enters stage 7. Besides entering it, ChangeStage has
  // to set StageRunning and bring TimeScale back to 1.
  g.ChangeStage(g.FirstSelect + 4);
  EXPECT_EQ(g.CurrentStage, g.FirstSelect + 4);
  EXPECT_EQ(g.StageRunning, 1);
  EXPECT_EQ(g.TimeScale, 1.0f);
  // An index outside the list is stored as the stage it entered.
  g.ChangeStage(g.StageCount() + 2);
  EXPECT_EQ(g.CurrentStage, 2);
  EXPECT_EQ(g.GetCurrentStage(), g.Stages[2]);
}

TEST_F(StageList, AShortStoryAndAMissingMakerAreReportedAndKeepTheIndices) {
  Build(2, 1, /*withoutTitle=*/true);
  CACTGame& g = *h.game;
  const std::string report = ReadFileText(h.ReportPath());
  EXPECT_THAT(report, HasSubstr("2 event stages and 1 puzzle stages"));
  EXPECT_THAT(report, HasSubstr("no title stage"));
  ASSERT_EQ(g.StageCount(), 2 + 1 + 13);
  // The missing title still fills its place in the list. Dropping it would shift the later groups
  // down by one, and FirstEvent would no longer be 2.
  ASSERT_NE(g.Stages[1], nullptr);
  EXPECT_EQ(g.FirstEvent, 2);
  g.SetStage(1);  // the stand-in stage can be entered like any other
  EXPECT_EQ(g.CurrentStage, 1);
}

}  // namespace
