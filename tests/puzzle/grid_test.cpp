// The puzzle grid played tick by tick: walking, pushing, stops, arrow floors, warps,
// holes, pickups and the goal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "puzzle_world.h"

namespace puzzle_test {
namespace {

using qm::SC_DOWN;
using qm::SC_LEFT;
using qm::SC_RIGHT;
using qm::SC_S;
using qm::SC_UP;
using qm::SC_Z;
using ::testing::ElementsAre;

using Grid = PuzzleWorld;

// The push row has three free tiles behind the block, so nothing ahead of it can stop or divert
// the push.
const std::vector<std::string> kPushRow = {
    "%%%%%%%",
    "%@B...%",
    "%%%%%%%",
};

// Both movers cover 2 pixels a frame. On the second tick the block gets two steps (64 to 68) while
// the player gets one (32 to 34). After that each takes one step a tick, so 14 ticks later the
// block has its 32 pixels and stands at 96 while the player is at 62, one frame short of its tile.
TEST_F(Grid, APushCarriesTheBlockOneTileAheadOfThePlayer) {
  Build(kPushRow);
  CItem* block = At<CItem>(2, 1, kKindBlock);
  ASSERT_NE(block, nullptr);
  Sounds();

  Tick({SC_RIGHT});  // the step starts: no motion yet
  EXPECT_EQ(player->Pos.x, 32.0f);
  EXPECT_EQ(player->Direction, kDirRight);
  Tick({SC_RIGHT});  // the push steps the block inside the player's move and in its own
  EXPECT_EQ(player->Pos.x, 34.0f);
  EXPECT_EQ(block->Pos.x, 68.0f);
  Ticks(14, {SC_RIGHT});
  EXPECT_EQ(block->Pos.x, 96.0f);  // done a tick before the player
  EXPECT_EQ(block->StepCounter, kStepFrames);
  Tick({SC_RIGHT});
  EXPECT_EQ(player->Pos.x, 64.0f);
  EXPECT_EQ(player->StepCounter, kStepFrames);
  Ticks(5);
  EXPECT_EQ(block->Pos.x, 96.0f);
  EXPECT_EQ(player->Pos.x, 64.0f);
  EXPECT_THAT(Sounds(), ElementsAre(15));  // one slide sound for the tile
}

// One tile costs 17 ticks: one that starts the step and 16 that move 2 pixels each. With the key
// held, xs[0] is a start, xs[1] to xs[16] run from 34 to 64, xs[17] is the next start and xs[33]
// reaches 96. Other tests here rely on this when they walk one tile with 17 ticks.
TEST_F(Grid, HoldingADirectionGivesSixteenFramesOfMotionAndOneStillFramePerTile) {
  Build({"%%%%%%", "%@...%", "%%%%%%"});
  std::vector<float> xs;
  for (int i = 0; i < 35; ++i) {
    Tick({SC_RIGHT});
    xs.push_back(player->Pos.x);
  }
  EXPECT_EQ(xs[0], 32.0f);   // start
  EXPECT_EQ(xs[16], 64.0f);  // first tile done
  EXPECT_EQ(xs[17], 64.0f);  // the still frame that starts the next step
  EXPECT_EQ(xs[33], 96.0f);
}

struct StopCase {
  const char* name;
  std::string row;  // the player at 1, the thing it walks or pushes into at 2
  bool blockStays;  // a block at 2 does not move
};

class GridStop : public PuzzleWorld, public ::testing::WithParamInterface<StopCase> {};

// A refused step still ends as a completed one: StepCounter jumps to kStepFrames on the second
// tick while the position stays at 32. The 30 further ticks with the key held let the player try
// again and again, and no attempt may gain a pixel or make the slide sound.
TEST_P(GridStop, ThePlayerEndsItsStepOnItsOwnTile) {
  Build({"%%%%%%%", GetParam().row, "%%%%%%%"});
  // Only rows with blockStays set use this pointer; the Wall and Hole rows have no block on tile
  // 2.
  CMover* front = At(2, 1, kKindBlock);
  Sounds();
  Ticks(2, {SC_RIGHT});  // stopped on the first frame of the step
  EXPECT_EQ(player->Pos.x, 32.0f);
  EXPECT_EQ(player->StepCounter, kStepFrames);
  EXPECT_EQ(player->Moving, 0);
  Ticks(30, {SC_RIGHT});
  EXPECT_EQ(player->Pos.x, 32.0f);
  if (GetParam().blockStays) {
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->Pos.x, 64.0f);
    EXPECT_EQ(front->Kind, kKindBlock);
    EXPECT_EQ(Count(15, Sounds()), 0);
  }
}

// Two rows mark limits of rules tested further down. An ordinary block fills a hole, but the
// explosive one stops in front of it; an arrow carries a block along, but one pointing against the
// push refuses it.
INSTANTIATE_TEST_SUITE_P(Cases, GridStop,
                         ::testing::Values(StopCase{"Wall", "%@#...%", false},
                                           StopCase{"Hole", "%@O...%", false},
                                           StopCase{"BlockAgainstWall", "%@B%..%", true},
                                           StopCase{"BlockAgainstBlock", "%@BB..%", true},
                                           StopCase{"BlockAgainstPot", "%@Bp..%", true},
                                           StopCase{"BlockAgainstPickup", "%@Bc..%", true},
                                           StopCase{"BlockAgainstGoal", "%@BG..%", true},
                                           StopCase{"ExplosiveBlockAtHole", "%@EO..%", true},
                                           StopCase{"BlockAgainstOpposedArrow", "%@B<..%", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PushBackCase {
  const char* name;
  std::vector<std::string> rows;  // the player pushes a block into an arrow pointing back
  uint8_t key;
};
// GoogleTest finds this by overload and prints the case's name in its messages instead of a dump
// of the struct's bytes.
void PrintTo(const PushBackCase& c, std::ostream* os) { *os << c.name; }

class GridPushBack : public PuzzleWorld, public ::testing::WithParamInterface<PushBackCase> {};

// The block ends where it started whether or not the arrow stops it (it would be carried
// back), so both are watched on every tick: neither may move by a pixel.
TEST_P(GridPushBack, TheArrowStopsTheBlockAndThePlayerOnEveryTick) {
  Build(GetParam().rows);
  const std::vector<CItem*> blocks = Items("Block");
  ASSERT_EQ(blocks.size(), 1u);
  const CItem* block = blocks[0];
  // Copies, not references: the live positions are compared with these on each tick.
  const SVector3 playerAt = player->Pos, blockAt = block->Pos;
  Sounds();
  // Forty ticks hold more than two full 17-tick steps, so a push that began late or on a second
  // try would show as well.
  for (int tick = 1; tick <= 40; ++tick) {
    Tick({GetParam().key});
    ASSERT_EQ(player->Pos.x, playerAt.x) << "tick " << tick;
    ASSERT_EQ(player->Pos.y, playerAt.y) << "tick " << tick;
    ASSERT_EQ(block->Pos.x, blockAt.x) << "tick " << tick;
    ASSERT_EQ(block->Pos.y, blockAt.y) << "tick " << tick;
  }
  EXPECT_EQ(Count(15, Sounds()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridPushBack,
    ::testing::Values(PushBackCase{"Right", {"%%%%%%%", "%@B<..%", "%%%%%%%"}, SC_RIGHT},
                      PushBackCase{"Left", {"%%%%%%%", "%..>B@%", "%%%%%%%"}, SC_LEFT},
                      PushBackCase{"Up", {"%%%", "%.%", "%v%", "%B%", "%@%", "%%%"}, SC_UP},
                      PushBackCase{"Down", {"%%%", "%@%", "%B%", "%^%", "%.%", "%%%"}, SC_DOWN}),
    [](const auto& info) { return std::string(info.param.name); });

class NarrowGrid : public PuzzleWorld {
 protected:
  // Set in the constructor so that the value is in place before the test body calls Build.
  NarrowGrid() { playerHitBox = "4,16,28,48"; }
};

TEST_F(NarrowGrid, ANarrowHitBoxStopsFlushAgainstTheWall) {
  Build({"%%%%%", "%@#.%", "%%%%%"});
  Ticks(20, {SC_RIGHT});
  // The wall's left edge is at 64 and the hit box ends 28 pixels right of the player's position,
  // so the player gets from 32 to 36 and stops there, off the tile grid, with its step counted as
  // complete.
  EXPECT_EQ(player->Pos.x, 64.0f - 28.0f);
  EXPECT_EQ(player->StepCounter, kStepFrames);
}

// The block is put into mid-step by hand. A block in motion neither takes a push nor stands in the
// way, so the player finishes a normal 17-tick step onto the block's tile.
TEST_F(Grid, ABlockAlreadySlidingIsWalkedThrough) {
  Build(kPushRow);
  CItem* block = At<CItem>(2, 1, kKindBlock);
  block->Moving = 1;
  block->StepCounter = 8;
  Ticks(17, {SC_RIGHT});
  EXPECT_EQ(player->Pos.x, 64.0f);
}

struct KeysCase {
  const char* name;
  std::vector<uint8_t> keys;
  int32_t direction;
  bool moves;
};

class GridKeys : public PuzzleWorld, public ::testing::WithParamInterface<KeysCase> {};

// The keys come from a vector in the test case, so the loop clears the keyboard, presses them and
// runs the game's tick itself. Six ticks are one start and five moving frames: enough to show a
// direction, too few to finish a tile.
TEST_P(GridKeys, DirectionKeysChooseTheStep) {
  Build({"%%%%%", "%...%", "%.@.%", "%...%", "%%%%%"});
  const float x = player->Pos.x, y = player->Pos.y;
  for (int i = 0; i < 6; ++i) {
    for (uint8_t& k : h.input.Keys) k = 0;
    for (uint8_t k : GetParam().keys) h.input.Press(k);
    G().Move();
  }
  EXPECT_EQ(player->Direction, GetParam().direction);
  EXPECT_EQ(player->Pos.x != x || player->Pos.y != y, GetParam().moves);
  if (!GetParam().moves) {
    // Holding S turns the player without starting a step, so the counter must not have moved at
    // all.
    EXPECT_EQ(player->StepCounter, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridKeys,
    ::testing::Values(KeysCase{"UpBeatsRight", {SC_RIGHT, SC_UP}, kDirUp, true},
                      KeysCase{"RightBeatsLeft", {SC_LEFT, SC_RIGHT}, kDirRight, true},
                      KeysCase{"UpBeatsDown", {SC_DOWN, SC_UP}, kDirUp, true},
                      KeysCase{"Left", {SC_LEFT}, kDirLeft, true},
                      KeysCase{"TurnInPlace", {SC_S, SC_RIGHT}, kDirRight, false},
                      KeysCase{"TurnDown", {SC_S, SC_DOWN}, kDirDown, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The key is held for the first tile only; the arrows do the rest. The block is pushed from 2 to
// 3, carried from 3 to 4, and rests there because the wall is on 5. The player stays on 2, as it
// gets no more input.
TEST_F(Grid, ABlockSlidesOverArrowsUntilAWallIsAhead) {
  Build({"%%%%%%%%", "%@B>>#.%", "%%%%%%%%"});
  CItem* block = At<CItem>(2, 1, kKindBlock);
  Sounds();
  Ticks(17, {SC_RIGHT});
  Ticks(60);
  EXPECT_EQ(block->Pos.x, 4 * 32.0f);  // carried from the first arrow to the second
  EXPECT_EQ(block->Pos.y, 32.0f);
  EXPECT_EQ(block->StepCounter, kStepFrames);
  EXPECT_EQ(Count(15, Sounds()), 2);  // one per tile: pushed onto 3, carried onto 4
  EXPECT_EQ(player->Pos.x, 64.0f);
}

TEST_F(Grid, ABlockRestingOnAnArrowWithAPlayerAheadStaysPut) {
  Build({"%%%%%%%", "%.>@..%", "%%%%%%%"});
  CItem* arrow = At<CItem>(2, 1, kKindArrow);
  // A block that has come to rest on the arrow, its step complete.
  CItem* block =
      new CItem(G().ItemTable[kBlock], 64, 32, &player->ScrollOffset, 0, 0, kOpaqueWhite, {});
  // These three fields together describe a block at rest on an arrow. The arrow points right at
  // the player on tile 3, so the way is taken, and 20 ticks are more than a whole step would need
  // to show.
  block->StepCounter = kStepFrames;
  block->OnArrow = 1;
  block->ArrowUnder = arrow;
  Ticks(20);
  EXPECT_EQ(block->Pos.x, 64.0f);
  EXPECT_EQ(block->Moving, 0);
}

// A single press moves the player onto the first arrow. The arrows then carry it from 2 to 3 and
// from 3 to 4, the first plain tile, where ArrowUnder must be cleared. Three steps of about 17
// ticks fit well into the 80.
TEST_F(Grid, ArrowFloorsCarryThePlayerUntilTheFloorEnds) {
  Build({"%%%%%%%", "%@>>..%", "%%%%%%%"});
  Tick({SC_RIGHT});
  Ticks(80);
  EXPECT_EQ(PlayerTile().x, 4);
  EXPECT_EQ(player->StepCounter, kStepFrames);
  EXPECT_EQ(player->ArrowUnder, nullptr);
}

// The target used with this map, (4, 2), differs from the pad's (2, 1) in both column and row, so
// a warp that set just one of them would be noticed.
const std::vector<std::string> kWarpMap = {
    "%%%%%%%",
    "%@W...%",
    "%.....%",
    "%%%%%%%",
};

// The warp runs for 60 ticks after the step that ends on the pad. The white fade rises by 8.5 a
// tick, which makes 255 in 30 ticks, and its sign flips on the tick that moves the player. The
// second half then brings the scale back to 1 and releases the player.
TEST_F(Grid, APadSendsARestingPlayerToItsTarget) {
  Build(kWarpMap, {{'W', {4, 2}}});
  Sounds();
  Ticks(17, {SC_RIGHT});  // onto the pad; the step ends there
  EXPECT_EQ(player->Warping, 1);
  EXPECT_EQ(player->Frozen, 1);
  Tick();
  EXPECT_EQ(G().WhiteFadeStep, 8.5f);
  EXPECT_EQ(G().Trail, 1);
  Ticks(29);
  EXPECT_EQ(PlayerTile().x, 2);  // still on the pad at counter 31
  Tick();
  EXPECT_EQ(PlayerTile().x, 4);  // taken across at 30
  EXPECT_EQ(PlayerTile().y, 2);
  EXPECT_EQ(G().WhiteFadeStep, -8.5f);
  Ticks(29);
  EXPECT_EQ(player->Warping, 0);
  EXPECT_EQ(player->Frozen, 0);
  EXPECT_EQ(G().Trail, 0);
  EXPECT_FLOAT_EQ(player->Scale.x, 1.0f);
  EXPECT_EQ(player->Pos.x, 128.0f);
  // The player's position lies 16 pixels above the top of its tile: row 2 starts at 64, so y is
  // 48.
  EXPECT_EQ(player->Pos.y, 64.0f - 16.0f);
  EXPECT_EQ(Count(11, Sounds()), 1);
}

TEST_F(Grid, ABlockOnTheTargetTileRefusesTheWarp) {
  Build({"%%%%%%%", "%@W...%", "%...B.%", "%%%%%%%"}, {{'W', {4, 2}}});
  Ticks(17, {SC_RIGHT});
  // Longer than the 60 ticks a whole warp takes, so a warp that started late would have moved the
  // player or still be seen running.
  Ticks(70);
  EXPECT_EQ(player->Warping, 0);
  EXPECT_EQ(PlayerTile().x, 2);
  EXPECT_EQ(PlayerTile().y, 1);
}

// The switch on (1, 1) is linked to the pad on (3, 1). Breaking it turns the pad into plain floor
// within the same tick, but the light keeps its alpha, unlike that of a pad broken directly.
// Walking onto the tile afterwards must start no warp.
TEST_F(Grid, BreakingTheSwitchShutsItsPadButLeavesItsGlow) {
  Build({"%%%%%%%", "%S@W..%", "%.....%", "%%%%%%%"}, {{'W', {4, 2}}, {'S', {3, 1}}});
  CItem* pad = At<CItem>(3, 1, kKindWarp);
  ASSERT_NE(pad, nullptr);
  ASSERT_NE(pad->Light, nullptr);
  const SColor glow = pad->Light->VertexColor[3];
  Tick({SC_S, SC_LEFT});
  Tick({SC_Z});
  EXPECT_EQ(pad->Kind, kKindFloor);
  EXPECT_EQ(pad->Light->VertexColor[3].a, glow.a);
  // A break freezes the player with a countdown of 16; waiting 20 ticks lets it run out before the
  // walk begins.
  Ticks(20);
  Ticks(17, {SC_RIGHT});
  Ticks(70);
  EXPECT_EQ(player->Warping, 0);
  EXPECT_EQ(PlayerTile().x, 3);
  EXPECT_EQ(PlayerTile().y, 1);
}

// No key is needed after the first step, because arriving on a pad at rest is enough to start the
// next warp. The crossings come about 31 and 91 ticks after that step, so the checks at 60 and 121
// each see the player after exactly one more of them.
TEST_F(Grid, TwoPadsAimedAtEachOtherSendTheRestingPlayerBackAndForth) {
  Build({"%%%%%%%", "%@W.V.%", "%%%%%%%"}, {{'W', {4, 1}}, {'V', {2, 1}}});
  Ticks(17, {SC_RIGHT});
  Ticks(60);
  EXPECT_EQ(PlayerTile().x, 4);
  Ticks(61);
  EXPECT_EQ(PlayerTile().x, 2);
}

// The block finishes its step a tick before the player, so Warping is already set when the 17
// ticks are over; StateFlag follows one tick later. Both must be cleared at the end, with the
// block exactly on tile (5, 2).
TEST_F(Grid, APushedBlockWarpsAtTheEndOfItsStepAndLandsOnTheGrid) {
  Build({"%%%%%%%%", "%@BW...%", "%......%", "%%%%%%%%"}, {{'W', {5, 2}}});
  CItem* block = At<CItem>(2, 1, kKindBlock);
  Sounds();
  Ticks(17, {SC_RIGHT});
  EXPECT_EQ(block->Warping, 1);
  Tick();
  EXPECT_EQ(block->StateFlag, 1);
  Ticks(80);
  EXPECT_EQ(block->Pos.x, 5 * 32.0f);
  EXPECT_EQ(block->Pos.y, 2 * 32.0f);
  EXPECT_EQ(block->StateFlag, 0);
  EXPECT_EQ(block->Warping, 0);
  EXPECT_EQ(Count(11, Sounds()), 1);
}

TEST_F(Grid, ABlockWarpingFromRestCannotBePushedOffTheGrid) {
  // The block comes to rest on the pad while a second block takes the target; the
  // player goes round, breaks that one, and walks into the first as it warps.
  Build({"%%%%%%%", "%@BW.B%", "%.....%", "%%%%%%%"}, {{'W', {5, 1}}});
  CItem* block = At<CItem>(2, 1, kKindBlock);
  // One pressed tick starts a step and 20 idle ticks outlast its 16 moving frames, so each call
  // goes exactly one tile and does not start another.
  auto walk = [&](uint8_t key) {
    Tick({key});
    Ticks(20);
  };
  walk(SC_RIGHT);
  ASSERT_EQ(block->Pos.x, 3 * 32.0f);
  ASSERT_EQ(block->Warping, 0) << "the target is taken";
  // The way round runs from (2, 1) through (2, 2), (3, 2) and (4, 2) up to (4, 1), between the
  // waiting block and the one on the target.
  for (uint8_t key : {SC_DOWN, SC_RIGHT, SC_RIGHT, SC_UP}) walk(key);
  ASSERT_EQ(PlayerTile().x, 4);
  ASSERT_EQ(PlayerTile().y, 1);
  Tick({SC_S, SC_RIGHT});
  Ticks(2);
  Tick({SC_Z});  // the target's block breaks: the first one warps from rest
  ASSERT_EQ(block->Warping, 1);
  // Warping without Moving is the state under test: the warp began from rest and not at the end of
  // a step, so Moving alone would not tell that the block is busy.
  ASSERT_EQ(block->Moving, 0);
  Ticks(16);  // the break's freeze
  // Left into the block for as long as it stands on the pad.
  int pushes = 0;
  // The loop ends when the warp takes the block off the pad; the limit of 40 keeps it from running
  // on if that never happens.
  for (; block->Pos.x == 3 * 32.0f && pushes < 40; ++pushes) {
    Tick({SC_LEFT});
    ASSERT_EQ(player->Pos.x, 4 * 32.0f) << "the warping block is not pushed, tick " << pushes;
  }
  // Shows that the player really pushed against the block for a while. The crossing comes about 31
  // ticks into the warp and the freeze uses 16 of them, so some 15 attempts are expected.
  EXPECT_GT(pushes, 10);
  Ticks(80);
  EXPECT_EQ(block->Pos.x, 5 * 32.0f);
  EXPECT_EQ(block->Pos.y, 1 * 32.0f);
  EXPECT_EQ(block->Moving, 0);
}

TEST_F(Grid, ABlockHeldOnAnArrowByAWallAheadRefusesThePush) {
  // The arrow points up into the border: the block pushed onto it stays, and a
  // second push is refused.
  Build({"%%%%%%", "%@B^.%", "%%%%%%"});
  CItem* block = At<CItem>(2, 1, kKindBlock);
  Ticks(17, {SC_RIGHT});
  Ticks(5);
  ASSERT_EQ(block->Pos.x, 3 * 32.0f);
  ASSERT_EQ(block->OnArrow, 1);
  // Longer than one step, so a push that was accepted would have moved both the player and the
  // block.
  Ticks(20, {SC_RIGHT});
  EXPECT_EQ(player->Pos.x, 2 * 32.0f);
  EXPECT_EQ(player->StepCounter, kStepFrames);
  EXPECT_EQ(block->Pos.x, 3 * 32.0f);
  EXPECT_EQ(block->Pos.y, 1 * 32.0f);
}

// Block and hole both turn into floor when the block's step ends. The second walk proves it: the
// player goes from 2 to 3, over the two of them, where an open hole would have stopped it.
TEST_F(Grid, ABlockFillsAHoleAndTheTileCanBeWalked) {
  Build({"%%%%%%%", "%@BO..%", "%%%%%%%"});
  CItem* block = At<CItem>(2, 1, kKindBlock);
  CItem* hole = At<CItem>(3, 1, kKindHole);
  Sounds();
  Ticks(17, {SC_RIGHT});
  EXPECT_EQ(block->Kind, kKindFloor);
  EXPECT_EQ(hole->Kind, kKindFloor);
  EXPECT_EQ(block->Pos.x, 96.0f);
  EXPECT_EQ(block->UV.u, 32.0f);
  EXPECT_EQ(block->Layer, 1);
  EXPECT_EQ(Count(4, Sounds()), 1);
  Ticks(17, {SC_RIGHT});
  EXPECT_EQ(PlayerTile().x, 3);
}

TEST_F(Grid, AChargePickupAddsExactlyOneCharge) {
  Build({"%%%%%%", "%@c.*%", "%%%%%%"});
  Sounds();
  Ticks(17, {SC_RIGHT});
  EXPECT_EQ(player->BreakCharges, charges + 1);
  EXPECT_TRUE(Items("Charge").empty());
  EXPECT_EQ(Count(5, Sounds()), 1);
  // Two tiles of 17 ticks each, from the charge's tile 2 to the special item on 4. That item sets
  // its own flag and must leave the number of charges alone.
  Ticks(34, {SC_RIGHT});
  EXPECT_EQ(player->SpecialTaken, 1);
  EXPECT_TRUE(Items("Special").empty());
  EXPECT_EQ(player->BreakCharges, charges + 1);
}

TEST_F(Grid, TurningOverAPickupDoesNotCollectIt) {
  Build({"%%%%%%", "%@c..%", "%%%%%%"});
  Ticks(17, {SC_RIGHT});
  Ticks(3);
  const int before = player->BreakCharges;
  ASSERT_EQ(before, charges + 1);
  // Walk on over a second pickup placed on the next tile, turning there first.
  new CItem(G().ItemTable[kCharge], 96, 32, &player->ScrollOffset, 0, 0, kOpaqueWhite, {});
  // The new pickup lies on tile 3 (96 / 32). The step onto it lasts 16 moving frames, yet the
  // charges must rise by one in all and not by one a frame.
  Ticks(17, {SC_RIGHT});
  EXPECT_EQ(player->BreakCharges, before + 1);
}

TEST_F(Grid, TheGoalCountsOnlyAtACompletedStep) {
  Build({"%%%%%", "%@G.%", "%%%%%"});
  // Ten ticks are one start and nine moving frames, so the player is 18 of 32 pixels along, more
  // than halfway onto the goal, and it must not count yet. The seven ticks below complete the
  // step.
  Ticks(10, {SC_RIGHT});
  EXPECT_EQ(player->StateFlag, 0);
  Ticks(7, {SC_RIGHT});
  EXPECT_EQ(player->StateFlag, 1);
}

TEST_F(Grid, AnItemStartsItsConversationOnce) {
  // The line is not modal and advances by itself, so it needs no key to close and leaves the
  // player free to walk on.
  const std::string line = "ＮＬ,0,0,16,9,0,10,0,0,0,1,0,0,0;-1,0";
  Build({"%%%%%%", "%@p..%", "%%%%%%"}, {}, {{'p', line}});
  CItem* pot = Items("Pot").front();
  ASSERT_EQ(pot->PendingEvent, 1);
  G().EventsEnabled = 1;
  Ticks(17, {SC_RIGHT});
  Ticks(10);
  EXPECT_EQ(pot->PendingEvent, 0);
  EXPECT_THAT(player->EventLines, ElementsAre(line));
  // Emptied so that a second start would be seen: the player steps off to tile 3 and back onto the
  // pot's tile, and the list must stay empty.
  player->EventLines.clear();
  Ticks(17, {SC_RIGHT});
  Ticks(10);
  Ticks(17, {SC_LEFT});
  Ticks(10);
  EXPECT_TRUE(player->EventLines.empty());
}

// The item's pending flag is cleared on contact even while events are switched off, so its lines
// are used up without ever reaching the player.
TEST_F(Grid, WithEventsOffAnItemsLinesAreSpentUnseen) {
  Build({"%%%%%%", "%@p..%", "%%%%%%"}, {}, {{'p', "x"}});
  CItem* pot = Items("Pot").front();
  G().EventsEnabled = 0;
  Ticks(17, {SC_RIGHT});
  EXPECT_EQ(pot->PendingEvent, 0);
  EXPECT_TRUE(player->EventLines.empty());
}

TEST_F(Grid, TheCameraCursorStepsTwiceAsFastThroughWalls) {
  Build({"%%%%%%", "%@#..%", "%%%%%%"});
  // Cursor and player read the same keyboard; freezing the player leaves the cursor as the one
  // that reacts to the held key.
  player->Frozen = 1;
  auto* cursor = new CPlayerPZL();
  cursor->Ghost = 1;
  cursor->SetPos(32.0f, 32.0f);
  Tick({SC_RIGHT});
  // Eight moving frames at 4 pixels make the 32 of a tile, half of what a normal step needs. The
  // cursor ends on the wall's own tile.
  Ticks(8, {SC_RIGHT});
  EXPECT_EQ(cursor->Pos.x, 64.0f);
  EXPECT_EQ(cursor->StepCounter, kStepFrames);
  EXPECT_EQ(player->Pos.x, 32.0f);
}

TEST_F(Grid, TheFacingPicksTheAnimationCellsAndMirror) {
  Build({"%%%%%", "%...%", "%.@.%", "%...%", "%%%%%"});
  // Left has no cells of its own: it uses those of right, mirrored. Each entry differs from the
  // one before it, so each press is a real turn, which the check for a restarted animation depends
  // on.
  const std::vector<std::tuple<uint8_t, int, uint8_t>> facings = {
      {SC_RIGHT, 4, 0}, {SC_LEFT, 4, 1}, {SC_UP, 8, 0}, {SC_DOWN, 0, 0}};
  for (const auto& [key, first, mirror] : facings) {
    Tick({SC_S, key});
    EXPECT_EQ(player->Anim->First, player->AnimBase + first);
    EXPECT_EQ(player->Mirror, mirror);
    EXPECT_EQ(player->Anim->Tick, 1);  // restarted on the turn
    EXPECT_EQ(player->Texture, GameTexture(0));
  }
}

TEST_F(Grid, TheAuraLeavesADarkAfterimageEveryTenthFrame) {
  Build({"%%%%", "%@.%", "%%%%"});
  player->Aura = 1;
  // The counter is static and shared by all players, so it may still hold a value from an earlier
  // test; from 0, twenty ticks give exactly two afterimages.
  CPlayerPZL::AuraTick = 0;
  Ticks(20);
  int shadows = 0;
  WalkMovers([&](CMover* m) {
    auto* e = dynamic_cast<CEffect*>(m);
    // An afterimage is told from other effects by its texture and by lying one layer below the
    // player.
    if (e && e->Texture == GameTexture(47) && e->Layer == player->Layer - 1) ++shadows;
    return true;
  });
  EXPECT_EQ(shadows, 2);
  EXPECT_EQ(CPlayerPZL::AuraTick, 20);
}

}  // namespace
}  // namespace puzzle_test
