// Records the fuzz harnesses found that the puzzle code once mishandled, each kept as
// the smallest record that shows it. Under the sanitizer run they fail loudly.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "puzzle/player_pzl.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

// Player.bin row whose walk cells start at the largest int: every facing stays a
// cell number, with the facings' cells above the base.
TEST(PuzzleFuzzFindings, APlayerWhoseCellsStartAtTheLargestIntTurnsEveryWay) {
  HeadlessGame h;
  h.Make();
  auto* player = new CPlayerPZL(
      std::vector<std::string>{"#0", "p", "3", "32,48", "2147483647", "0,16,32,48", "5", "0", "0"});
  ASSERT_NE(player, nullptr);
  ASSERT_LE(player->AnimBase, INT_MAX - 8);
  SKeyState keys;
  keys.Clear();
  const int facings[][2] = {{kDirRight, 4}, {kDirLeft, 4}, {kDirUp, 8}, {kDirDown, 0}};
  for (const auto& [direction, offset] : facings) {
    player->Direction = direction;
    player->Update(keys);
    EXPECT_EQ(player->Anim->First, player->AnimBase + offset) << direction;
  }
}

// A stage record whose map is 6,400,000,064 columns by no rows: entering the stage
// once looped over every column (about two billion) without placing a chip. An
// optimising build drops that empty loop; the fuzz build's coverage keeps it, and
// there the stage took minutes to enter.
TEST(PuzzleFuzzFindings, AMapWithoutRowsIsEnteredAtOnce) {
  PuzzleGame p{1, 0};
  TableRecord record = CorridorRecord(5, 3);
  record[3] = "6400000064";
  p.G().StagePZLTable[0] = record;
  CStagePZL& stage = p.Enter(0);
  EXPECT_EQ(p.Current(), &stage);
  EXPECT_EQ(stage.ChipLayer.GetSize(), std::make_pair(INT_MAX, 0));
  p.Ticks(3);
}

}  // namespace
