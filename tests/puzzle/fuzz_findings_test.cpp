// Records the fuzz harnesses found that the puzzle code once mishandled, each kept as
// the smallest record that shows it. Under the sanitizer run they fail loudly.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "puzzle/player_pzl.h"
#include "tests/game/game_fixture.h"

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

}  // namespace
