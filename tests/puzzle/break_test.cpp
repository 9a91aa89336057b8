// Breaking with charges, what refuses a break, and chain breaks spreading in waves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "puzzle_world.h"

namespace puzzle_test {
namespace {

using qm::SC_LEFT;
using qm::SC_RIGHT;
using qm::SC_S;
using qm::SC_Z;

using Breaking = PuzzleWorld;

struct BreakCase {
  const char* name;
  char front;   // what stands right of the player
  int charges;  // the player's charges
  bool breaks;
};

class BreakFront : public PuzzleWorld, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakFront, OnePressBreaksAtMostTheObjectAheadForOneCharge) {
  charges = GetParam().charges;
  std::string row = "%@?..%";
  row[2] = GetParam().front;
  Build({"%%%%%%", row, "%%%%%%"}, {{'W', {4, 1}}});
  // The chip of tile 2 is first in the list; an object there follows it.
  CMover* target = nullptr;
  WalkMovers([&](CMover* m) {
    if (m->Kind != kKindFloor && m->Pos.x == 64.0f && m->Pos.y < 48.0f && m->Pos.y > 0.0f &&
        m->Kind != kKindEffect) {
      target = m;
    }
    return true;
  });
  ASSERT_NE(target, nullptr);
  Tick({SC_S, SC_RIGHT});
  Sounds();
  Tick({SC_Z});
  EXPECT_EQ(target->Kind == kKindFloor, GetParam().breaks);
  EXPECT_EQ(player->BreakCharges, GetParam().charges - (GetParam().breaks ? 1 : 0));
  EXPECT_EQ(player->Frozen, GetParam().breaks ? 1 : 0);
  EXPECT_EQ(Count(1, Sounds()), GetParam().breaks ? 1 : 0);
  if (GetParam().breaks) {
    EXPECT_EQ(G().ShakeFrames, 10);
    EXPECT_EQ(player->FreezeCountdown, 16);
    EXPECT_EQ(target->Color.a, 225.0f / 255.0f);
    EXPECT_EQ(target->Animated, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakFront,
    ::testing::Values(BreakCase{"Wall", '#', 1, true}, BreakCase{"UnbreakableWall", '%', 3, false},
                      BreakCase{"NoChargeLeft", '#', 0, false}, BreakCase{"Pot", 'p', 3, true},
                      BreakCase{"Block", 'B', 3, true}, BreakCase{"Goal", 'G', 3, true},
                      BreakCase{"WarpPad", 'W', 3, true}, BreakCase{"Arrow", '>', 3, true},
                      BreakCase{"Switch", 'S', 3, true}, BreakCase{"Hole", 'O', 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Breaking, BrokenThingsTakeTheirRubbleLook) {
  charges = 5;
  Build({"%%%%%%", "%.#..%", "%p@W.%", "%.B..%", "%%%%%%"}, {{'W', {4, 1}}});
  CMover* wall = At(2, 1, kKindWall);
  CItem* pot = At<CItem>(1, 2, kKindItem);
  CItem* pad = At<CItem>(3, 2, kKindWarp);
  CItem* block = At<CItem>(2, 3, kKindBlock);
  ASSERT_NE(block->UV.v, 0.0f);
  const std::vector<std::pair<std::vector<uint8_t>, int32_t>> turns = {
      {{SC_S, qm::SC_UP}, kDirUp},
      {{SC_S, SC_LEFT}, kDirLeft},
      {{SC_S, SC_RIGHT}, kDirRight},
      {{SC_S, qm::SC_DOWN}, kDirDown}};
  for (const auto& [keys, dir] : turns) {
    for (uint8_t& k : h.input.Keys) k = 0;
    for (uint8_t k : keys) h.input.Press(k);
    G().Move();
    ASSERT_EQ(player->Direction, dir);
    Tick({SC_Z});
    Ticks(17);
  }
  EXPECT_EQ(wall->UV.u, 32.0f);
  EXPECT_EQ(wall->UV.v, 0.0f);
  EXPECT_EQ(pot->Texture, GameTexture(13));
  EXPECT_EQ(pot->UV.u, 0.0f);
  EXPECT_EQ(pad->Size.y, 32.0f);
  EXPECT_EQ(pad->Light->VertexColor[3].a, 0.0f);  // the glow goes out with its pad
  EXPECT_EQ(block->UV.v, 0.0f);
  EXPECT_EQ(block->Texture, GameTexture(13));  // its own sheet
  EXPECT_EQ(player->BreakCharges, charges - 4);
}

TEST_F(Breaking, ThePlayerSparesWhatItStandsOnButAProbeDoesNot) {
  Build({"%%%%%%", "%.W>>%", "%%%%%%"}, {{'W', {1, 1}}});
  CItem* pad = At<CItem>(2, 1, kKindWarp);
  CItem* arrow = At<CItem>(4, 1, kKindArrow);
  auto* probe = new CPlayerPZL();
  probe->SetPos(64.0f, 32.0f);
  probe->TileUnder = pad;
  EXPECT_FALSE(probe->BreakAhead(pad, kDirRight));
  probe->TileUnder = nullptr;
  probe->SetPos(96.0f, 32.0f);
  probe->OnArrow = 1;
  EXPECT_FALSE(probe->BreakAhead(arrow, kDirRight));
  probe->OnArrow = 0;
  EXPECT_TRUE(probe->BreakAhead(arrow, kDirRight));
  delete probe;
}

TEST_F(Breaking, SlidingAndWarpingBlocksAndUnbreakableChipsRefuse) {
  Build({"%%%%%%", "%.BB%%", "%%%%%%"});
  CItem* sliding = At<CItem>(2, 1, kKindBlock);
  CItem* warping = At<CItem>(3, 1, kKindBlock);
  CMover* steel = At(4, 1, kKindWall);
  auto* breaker = new CPlayerPZL();
  breaker->SetPos(32.0f, 32.0f);
  sliding->Moving = 1;
  EXPECT_FALSE(breaker->BreakAhead(sliding, kDirRight));
  breaker->SetPos(64.0f, 32.0f);
  warping->StateFlag = 1;
  EXPECT_FALSE(breaker->BreakAhead(warping, kDirRight));
  breaker->SetPos(96.0f, 32.0f);
  EXPECT_FALSE(breaker->BreakAhead(steel, kDirRight));
  EXPECT_EQ(breaker->BreakCharges, 10);
  delete breaker;
}

TEST_F(Breaking, TheKeyBreaksAsAStepStartsButNotMidStep) {
  Build({"%%%%%%", "%p.@#%", "%%%%%%"});
  CItem* pot = Items("Pot").front();
  Ticks(12, {SC_LEFT});  // mid-step, the pot already within reach
  Tick({SC_LEFT, SC_Z});
  EXPECT_EQ(pot->Kind, kKindItem);
  Ticks(20);
  ASSERT_EQ(PlayerTile().x, 2);
  Tick({SC_LEFT, SC_Z});  // starts the next step and breaks
  EXPECT_EQ(pot->Kind, kKindFloor);
  EXPECT_EQ(player->BreakCharges, charges - 1);
}

// The start delay of the main rubble glow (scale 0.05) centred on each tile.
std::map<std::pair<int, int>, int> Rubble() {
  std::map<std::pair<int, int>, int> found;
  WalkMovers([&](CMover* m) {
    auto* e = dynamic_cast<CEffect*>(m);
    if (e && e->StartScale.x == 0.05f) {
      found[{static_cast<int>(e->Pos.x + 128.0f) / 32, static_cast<int>(e->Pos.y + 128.0f) / 32}] =
          e->Delay;
    }
    return true;
  });
  return found;
}

TEST_F(Breaking, AChainBreaksTheFourNeighboursInWavesForOneCharge) {
  Build({
      "%%%%%%%%",
      "%#.#...%",
      "%@XXX#.%",
      "%#.#.#.%",
      "%%%%%%%%",
  });
  Tick({SC_S, SC_RIGHT});
  Sounds();
  const int before = player->BreakCharges;
  Tick({SC_Z});
  for (int x : {2, 3, 4}) EXPECT_EQ(At(x, 2, kKindFloor) != nullptr, true) << x;
  EXPECT_TRUE(Items("Barrel").size() == 3);
  for (CItem* barrel : Items("Barrel")) EXPECT_EQ(barrel->Kind, kKindFloor);
  // Neighbours of the barrels fall; the diagonals of the first one and the wall
  // diagonal to the last stay.
  EXPECT_EQ(At(3, 1, kKindFloor) != nullptr, true);
  EXPECT_EQ(At(3, 3, kKindFloor) != nullptr, true);
  EXPECT_EQ(At(5, 2, kKindFloor) != nullptr, true);
  EXPECT_NE(At(1, 1, kKindWall), nullptr);
  EXPECT_NE(At(1, 3, kKindWall), nullptr);
  EXPECT_NE(At(5, 3, kKindWall), nullptr);
  EXPECT_EQ(player->BreakCharges, before - 1);
  EXPECT_EQ(Count(1, Sounds()), 1);
  // Each wave's rubble starts five frames after the last one's.
  const std::map<std::pair<int, int>, int> expected = {{{2, 2}, 0},  {{3, 2}, 5},  {{4, 2}, 10},
                                                       {{3, 1}, 10}, {{3, 3}, 10}, {{5, 2}, 15}};
  EXPECT_EQ(Rubble(), expected);
  // Every probe is gone again.
  int players = 0;
  WalkMovers([&](CMover* m) {
    players += m->Kind == kKindPlayer;
    return true;
  });
  EXPECT_EQ(players, 1);
}

struct ProbeCase {
  const char* name;
  int right, left;  // pots right and left of the barrel
  bool leftBreaks, upBreaks;
};

class ProbeCharges : public PuzzleWorld, public ::testing::WithParamInterface<ProbeCase> {};

// A probe has four charges for its four directions and looks at them only as a
// direction starts: one direction may spend them all and more, and the directions
// after it break nothing.
TEST_P(ProbeCharges, ADirectionStartsOnlyWithChargesLeft) {
  const ProbeCase& c = GetParam();
  // The player faces up at the barrel on (3, 2); a pot above it on (3, 1).
  Build({"%%%%%%%", "%..p..%", "%.pXp.%", "%..@..%", "%%%%%%%"});
  auto stack = [&](int x, int extra) {
    std::vector<CMover*> pots = {At(x, 2, kKindItem)};
    for (int i = 0; i < extra; ++i)
      pots.push_back(new CItem(G().ItemTable[kPot], x * 32, 64, &player->ScrollOffset, 0, 0,
                               kOpaqueWhite, {}));
    return pots;
  };
  const std::vector<CMover*> right = stack(4, c.right - 1);
  const std::vector<CMover*> left = stack(2, c.left - 1);
  CMover* up = At(3, 1, kKindItem);
  ASSERT_EQ(player->Direction, kDirUp);
  Tick({SC_Z});
  ASSERT_EQ(Items("Barrel").front()->Kind, kKindFloor);
  for (CMover* pot : right) EXPECT_EQ(pot->Kind, kKindFloor);
  for (CMover* pot : left) EXPECT_EQ(pot->Kind == kKindFloor, c.leftBreaks);
  EXPECT_EQ(up->Kind == kKindFloor, c.upBreaks);
  EXPECT_EQ(player->BreakCharges, charges - 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProbeCharges,
                         ::testing::Values(ProbeCase{"EnoughForAll", 1, 1, true, true},
                                           ProbeCase{"LeftSpendsTheLast", 3, 2, true, false},
                                           ProbeCase{"RightSpendsAll", 4, 1, false, false},
                                           ProbeCase{"RightSpendsMore", 5, 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Breaking, AProbeBreaksWhatReachesIntoItsSquareOnItsOwnTile) {
  Build({"%%%%%%", "%@X..%", "%%%%%%"});
  CItem* barrel = Items("Barrel").front();
  // Two pots on the barrel's tile: one full-size, one inset by 8 on every side.
  auto* full =
      new CItem(G().ItemTable[kPot], 64, 32, &player->ScrollOffset, 0, 0, kOpaqueWhite, {});
  auto* inset =
      new CItem(G().ItemTable[kPot], 64, 32, &player->ScrollOffset, 0, 0, kOpaqueWhite, {});
  inset->HitRect = {8, 8, 24, 24};
  Tick({SC_S, SC_RIGHT});
  Tick({SC_Z});
  EXPECT_EQ(barrel->Kind, kKindFloor);
  EXPECT_EQ(full->Kind, kKindFloor);
  EXPECT_EQ(inset->Kind, kKindItem);
}

}  // namespace
}  // namespace puzzle_test
