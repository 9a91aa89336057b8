// Map chips: sheet cell, wall or floor by the attribute table, and the item each chip
// places after itself; bad data is skipped with a line in the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "puzzle_world.h"

namespace puzzle_test {
namespace {

using ::testing::HasSubstr;

using MapChips = PuzzleWorld;

// One row for ChipLook: the cell laid on tile (3, 4), then what the chip must make of it. The name
// becomes the test's suffix, so gtest needs it unique and made of letters, digits or underscores.
struct ChipCase {
  const char* name;
  std::vector<int> cell;  // the chip layer's cell (empty: never set)
  // Pixels on the sheet, which has 16 chips of 32 pixels to a row: chip 17 is column 1 of row 1,
  // so (32, 32); chip 200 is column 8 of row 12, so (256, 384).
  float u, v;
  int32_t kind;
  // Compared with StateFlag. Attribute 1 in the test's Map.bin gives a wall with 0 here, attribute
  // 2 a wall with 1.
  uint8_t unbreakable;
  bool logs;
};

class ChipLook : public PuzzleWorld, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(ChipLook, TheChipLayerCellGivesLookAndKind) {
  // The empty case leaves the layer untouched, so the chip has to cope with a cell that was never
  // written.
  if (!GetParam().cell.empty()) chips.SetCell(3, 4, GetParam().cell);
  qm::LogCapture log;
  auto* chip =
      new CMapChipPZL(G().MapDefs[0], &chips, &objects, &enemies, &placements, 3, 4, nullptr, 8, 8);
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->Pos.x, 96.0f);
  EXPECT_EQ(chip->Pos.y, 128.0f);
  EXPECT_EQ(chip->Layer, 0);
  EXPECT_EQ(chip->Texture, GameTexture(13));
  EXPECT_EQ(chip->UV.u, GetParam().u);
  EXPECT_EQ(chip->UV.v, GetParam().v);
  EXPECT_EQ(chip->Kind, GetParam().kind);
  EXPECT_EQ(chip->StateFlag, GetParam().unbreakable);
  // Floors are drawn slightly see-through, walls fully opaque.
  EXPECT_EQ(chip->Color.a, GetParam().kind == kKindFloor ? 225.0f / 255.0f : 1.0f);
  // Works both ways: a bad cell has to log something and a good one has to stay silent.
  EXPECT_EQ(log.Text().empty(), !GetParam().logs) << log.Text();
}

// {6, 99} shows that the first value alone picks the chip. A negative number falls back to chip 0,
// while 200, past the 64 attributes of the 16 by 4 table, keeps its own sheet position and counts
// as floor.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChipLook,
    ::testing::Values(ChipCase{"EmptyCellIsChip0", {}, 0, 0, kKindFloor, 0, false},
                      ChipCase{"Chip17", {17}, 32, 32, kKindFloor, 0, false},
                      ChipCase{"BreakableWall", {5}, 160, 0, kKindWall, 0, false},
                      ChipCase{"UnbreakableWall", {6, 99}, 192, 0, kKindWall, 1, false},
                      ChipCase{"NegativeChip", {-3}, 0, 0, kKindFloor, 0, true},
                      ChipCase{"BeyondTheAttributeTable", {200}, 256, 384, kKindFloor, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Relies on new tasks joining the end of the list: whatever follows the chip was made by its
// constructor.
TEST_F(MapChips, AChipPlacesItsCellsItemRightAfterItself) {
  placements.push_back(std::make_unique<CEvent>("pad,7,0,0,5,6,255,0,0$hello$there"));
  // The cell reads: 2 for an object to place, the Item.bin row, the index into placements.
  objects.SetCell(1, 2, {2, kPad, 0});
  auto* chip =
      new CMapChipPZL(G().MapDefs[0], &chips, &objects, &enemies, &placements, 1, 2, nullptr, 8, 8);
  std::vector<CMover*> after;
  bool seen = false;
  WalkMovers([&](CMover* m) {
    // Tested before seen is updated, so the chip itself is not collected.
    if (seen) after.push_back(m);
    seen = seen || m == chip;
    return true;
  });
  ASSERT_EQ(after.size(), 2u);  // the pad, then the light it stands under
  auto* pad = dynamic_cast<CItem*>(after[0]);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->Kind, kKindWarp);
  EXPECT_EQ(pad->Pos.x, 32.0f);
  EXPECT_EQ(pad->Pos.y, 64.0f);
  EXPECT_EQ(pad->Target.x, 5.0f);
  EXPECT_EQ(pad->Target.y, 6.0f);
  EXPECT_EQ(pad->Color.r, 1.0f);
  EXPECT_EQ(pad->Color.g, 0.0f);
  EXPECT_THAT(pad->EventLines, ::testing::ElementsAre("hello", "there"));
  EXPECT_EQ(pad->PendingEvent, 1);
  EXPECT_EQ(pad->Light, after[1]);
}

// The cells go wrong one value at a time. A null message marks a cell that places nothing by
// design and so must not log: a first value other than 2, or no values at all.
TEST_F(MapChips, BadObjectCellsPlaceNothingAndSaySo) {
  placements.push_back(std::make_unique<CEvent>("block,0,0,0,0,0,255,255,255"));
  const std::vector<std::pair<std::vector<int>, const char*>> cases = {
      {{2, 99, 0}, "not in Item.bin"},
      {{2, -1, 0}, "not in Item.bin"},
      {{2, kBlock, 4}, "no placement record 4"},
      {{2, kBlock}, "lacks"},
      {{1, kBlock, 0}, nullptr},
      {{}, nullptr},
  };
  for (const auto& [cell, message] : cases) {
    objects.SetCell(0, 0, cell);
    // Taken anew in each round, because the chips of earlier rounds stay alive. The chip adds one
    // task; an item would add at least one more.
    const int before = G().Tasks->GetNumActiveTask();
    qm::LogCapture log;
    new CMapChipPZL(G().MapDefs[0], &chips, &objects, &enemies, &placements, 0, 0, nullptr, 8, 8);
    EXPECT_EQ(G().Tasks->GetNumActiveTask(), before + 1) << message;
    if (message) {
      EXPECT_THAT(log.Text(), HasSubstr(message));
    } else {
      EXPECT_EQ(log.Text(), "");
    }
  }
}

// The position is moved far off the 4 by 4 map first, so a Reset that looked under the current
// position instead of the home tile would miss cell (1, 1). Chip 2 then gives u = 2 * 32 = 64.
TEST_F(MapChips, ResetSetsTheChipAgainFromTheCellUnderItsHome) {
  chips.SetSize(4, 4);
  chips.SetCell(1, 1, 6);
  auto* chip =
      new CMapChipPZL(G().MapDefs[0], &chips, &objects, &enemies, &placements, 1, 1, nullptr, 4, 4);
  ASSERT_EQ(chip->Kind, kKindWall);
  chips.SetCell(1, 1, 2);
  chip->SetPos(300.0f, 300.0f);
  chip->Reset();
  EXPECT_EQ(chip->Pos.x, 32.0f);
  EXPECT_EQ(chip->Kind, kKindFloor);
  EXPECT_EQ(chip->UV.u, 64.0f);
}

struct LookCase {
  const char* name;
  // A row of Item.bin, or a negative number for the goal, which is built without a record.
  int row;
  float raise;  // how far above its tile the object stands
  float w, h;
  SHitRect hit;
  int layer;
  uint8_t additive;
};

class ItemLook : public PuzzleWorld, public ::testing::WithParamInterface<LookCase> {};

TEST_P(ItemLook, EachKindTakesItsOwnLook) {
  const LookCase& c = GetParam();
  SVector3 scroll;
  CItem* item;
  if (c.row < 0) {
    item = new CGoal(64, 96);
  } else {
    item = new CItem(G().ItemTable[static_cast<size_t>(c.row)], 64, 96, &scroll, 0, 0, kOpaqueWhite,
                     {});
  }
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Pos.x, 64.0f);
  EXPECT_EQ(item->Pos.y, 96.0f - c.raise);
  EXPECT_EQ(item->Size.x, c.w);
  EXPECT_EQ(item->Size.y, c.h);
  EXPECT_EQ(item->HitRect.top, c.hit.top);
  EXPECT_EQ(item->HitRect.bottom, c.hit.bottom);
  EXPECT_EQ(item->Layer, c.layer);
  EXPECT_EQ(item->Additive, c.additive);
  EXPECT_EQ(item->IsItem, 1);
  EXPECT_EQ(item->HP, 1);
  // Whatever stands raised, its hit box still covers exactly its tile.
  EXPECT_EQ(item->Pos.y + static_cast<float>(item->HitRect.top), 96.0f);
}

// Height alone does not raise an object. The pad is 48 tall but its hit box starts at 0, so it
// stays at 96; the charge's box starts at 16, so it stands at 80 and 80 + 16 is again 96.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemLook,
    ::testing::Values(LookCase{"Block", kBlock, 0, 32, 32, {0, 0, 32, 32}, 2, 0},
                      LookCase{"Hole", kHole, 0, 32, 32, {0, 0, 32, 32}, 1, 0},
                      LookCase{"Pad", kPad, 0, 32, 48, {0, 0, 32, 32}, 1, 0},
                      LookCase{"Switch", kSwitch, 0, 32, 48, {0, 0, 32, 32}, 1, 0},
                      LookCase{"Charge", kCharge, 16, 32, 48, {0, 16, 32, 48}, 1, 1},
                      LookCase{"Special", kSpecial, 16, 32, 48, {0, 16, 32, 48}, 2, 1},
                      LookCase{"Goal", -1, 16, 32, 48, {0, 16, 32, 48}, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapChips, ALightGlowsUpwardOverItsPad) {
  auto* light = new CLight(32, 64);
  EXPECT_EQ(light->Kind, kKindEffect);
  EXPECT_EQ(light->Pos.y, 48.0f);
  EXPECT_EQ(light->UV.u, 256.0f);
  EXPECT_EQ(light->UV.v, 144.0f);
  // Two corners clear and two opaque make the quad fade out from one edge to the other.
  EXPECT_EQ(light->VertexColor[0].a, 0.0f);
  EXPECT_EQ(light->VertexColor[1].a, 0.0f);
  EXPECT_EQ(light->VertexColor[2].a, 1.0f);
  EXPECT_EQ(light->VertexColor[3].a, 1.0f);
}

// A record that ends early still yields a usable object: lines that exist are read (score 5), the
// rest count as zero, and the log names the record.
TEST_F(MapChips, ShortRecordsReadTheirMissingLinesAsZero) {
  qm::LogCapture log;
  auto* item = new CItem({"#0", "Stub", "5"}, 32, 32, nullptr, 0, 0, kOpaqueWhite, {});
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Score, 5);
  EXPECT_EQ(item->Kind, 0);
  EXPECT_THAT(log.Text(), HasSubstr("Stub"));
  auto* player = new CPlayerPZL(std::vector<std::string>{"#0", "Nobody"});
  EXPECT_EQ(player->Direction, kDirUp);
  EXPECT_EQ(player->Radius, 10.0f);
  EXPECT_THAT(log.Text(), HasSubstr("Nobody"));

  std::vector<std::string> record = G().ItemTable[kBlock];
  // Changes a copy, so the game's own table stays whole. An unknown texture leaves the pointer
  // null but the remaining lines are still applied, as the kind shows.
  record[kItemLineTexture] = "99";
  auto* unseen = new CItem(record, 32, 32, nullptr, 0, 0, kOpaqueWhite, {});
  EXPECT_EQ(unseen->Texture, nullptr);
  EXPECT_EQ(unseen->Kind, kKindBlock);
  EXPECT_THAT(log.Text(), HasSubstr("texture 99"));
}

}  // namespace
}  // namespace puzzle_test
