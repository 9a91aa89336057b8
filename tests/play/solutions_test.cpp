// Every recorded solution of the demo stages, and every bonus run, played through the
// game itself: the stage entered from its chapter select, the keys of each move on
// the keyboard tick by tick, and after each move the player held up against the grid
// model; the stage clears and leaves for the route the model names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/play_driver.h"
#include "tests/tools/puzzle_sim.h"

namespace {

constexpr int kStages = 45;

// The stage a clear leads to, by what the model says of the run.
int RouteOf(const CACTGame& g, int stage, bool special) {
  if (special && stage == 14) return g.FirstEvent + 6;
  if (special && stage == 24) return g.FirstEvent + 11;
  if (special && stage == 34) return g.FirstEvent + 16;
  if (stage == 44) return g.FirstEvent + 26;
  return g.FirstSelect + stage / 5;
}

TEST(Solutions, EveryDemoSolutionPlaysThroughTheGameAsTheModelSays) {
  play::Rig rig({QM_PLAY_GAME_DIR});
  ASSERT_TRUE(rig.Ok()) << rig.Error();
  play::Driver driver(rig);
  CACTGame& g = rig.Game();
  ASSERT_EQ(g.StagePZLTable.size(), static_cast<size_t>(kStages));
  // As a new game leaves it: the hints are shown, and the stages open in order.
  g.EventsEnabled = 1;

  int runs = 0;
  for (int n = 0; n < kStages; ++n) {
    for (const char* which : {"solution", "bonus"}) {
      const std::vector<std::string> moves = play::SourceMoves(QM_SCRIPT_SOURCE, n, which);
      if (moves.empty()) continue;
      SCOPED_TRACE("stage " + std::to_string(n) + " " + which);
      ++runs;
      if (g.CurrentStage != g.FirstSelect + n / 5) g.ChangeStage(g.FirstSelect + n / 5);
      std::string why;
      ASSERT_TRUE(driver.EnterFromSelect(n % 5, why)) << why;
      ASSERT_EQ(g.CurrentStage, g.FirstPlay + n);

      pzlsim::Stage model(g.StagePZLTable[n], g, CStagePZL::ModeOfStage(n));
      ASSERT_TRUE(model.Ok()) << model.Error();
      CPlayerPZL* player = driver.PuzzlePlayer();
      auto agree = [&](size_t i, std::string& why) {
        if (!model.Apply(moves[i], why)) return false;
        const pzlsim::Obj& m = model.Player();
        if (player->Pos.x != m.x || player->Pos.y != m.y || player->BreakCharges != m.charges ||
            (player->SpecialTaken != 0) != m.special) {
          why = "after move " + std::to_string(i + 1) + " " + moves[i] + " the game has (" +
                std::to_string(player->Pos.x) + ", " + std::to_string(player->Pos.y) + "), " +
                std::to_string(player->BreakCharges) + " charges, special " +
                std::to_string(player->SpecialTaken) + "; the model (" + std::to_string(m.x) +
                ", " + std::to_string(m.y) + "), " + std::to_string(m.charges) +
                " charges, special " + std::to_string(m.special);
          return false;
        }
        return true;
      };
      ASSERT_TRUE(driver.PlayPuzzle(moves, why, agree)) << why;
      EXPECT_TRUE(model.GoalReached());
      EXPECT_EQ(g.CurrentStage, RouteOf(g, n, model.Player().special));
      EXPECT_EQ(g.Progress.Cleared[n], 1);
      EXPECT_EQ(driver.Visits()[driver.Visits().size() - 2].exit, "clear");
    }
  }
  EXPECT_EQ(runs, kStages + 3) << "a solution for every stage and three bonus runs";
}

}  // namespace
