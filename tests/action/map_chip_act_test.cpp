// The action mode's map chips: sheet cell by the attribute table's size, slope corners,
// and the enemy or item each chip places after itself.
#include "action/map_chip_act.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "action/enemy.h"
#include "action_fixture.h"
#include "game/map_data.h"
#include "puzzle/item.h"
#include "puzzle/map_chip.h"

namespace {

using ::testing::HasSubstr;

// A definition of texture 7 with a rows x rows attribute table of zeros.
std::unique_ptr<CMapData> Sheet(int rows) {
  // The head of a definition is four fields: the row mark, a name, the texture number and the
  // table size, which is square here. Sheet(16) gives "16,16" and Sheet(8) gives "8,8".
  std::vector<std::string> record = {"#0", "sheet", "7",
                                     std::to_string(rows) + "," + std::to_string(rows)};
  std::string row;
  for (int c = 0; c < rows; ++c) row += (c ? ",0" : "0");
  // The definition carries two tables of this height, so Sheet(16) needs 32 lines of zeros. With
  // fewer, the slope line below would be taken for a table row.
  for (int r = 0; r < 2 * rows; ++r) record.push_back(row);
  // Four slope pieces along sheet row 1: one entry 128 pixels wide.
  record.push_back("0,40,0,64,128,64,128,32");
  return std::make_unique<CMapData>(record);
}

class ActionChips : public action_test::ActionWorld {
 protected:
  // Set the layers, the placements and the sheet before calling this, because the constructor
  // already picks the texture cell, the kind and the spawned object from them. The null check
  // matters, since movers come from the task pool and new gives null once that is full.
  CMapChip* Chip(CMapData* data, int x, int y) {
    auto* chip = new CMapChipACT(data, &chips, &objects, &enemies, &items, x, y, &camera);
    EXPECT_NE(chip, nullptr);
    return chip;
  }
  CMapLayer chips;
  // Each cell holds a pair: 1 for an enemy or 2 for an item, then the placement's number counted
  // from 1.
  CMapLayer objects;
  CEventList enemies;
  CEventList items;
  SVector3 camera;
};

TEST_F(ActionChips, TheSheetIsAsWideAsTheAttributeTableIsTall) {
  std::unique_ptr<CMapData> sixteen = Sheet(16);
  std::unique_ptr<CMapData> eight = Sheet(8);
  // Chip 33 is column 1, row 2 of a sheet 16 across (32, 64), but column 1, row 4 of one 8 across
  // (32, 128).
  chips.SetCell(2, 3, 33);
  CMapChip* a = Chip(sixteen.get(), 2, 3);
  CMapChip* b = Chip(eight.get(), 2, 3);
  EXPECT_FLOAT_EQ(a->UV.u, 32.0f);
  EXPECT_FLOAT_EQ(a->UV.v, 64.0f);
  EXPECT_FLOAT_EQ(b->UV.u, 32.0f);
  EXPECT_FLOAT_EQ(b->UV.v, 128.0f);
  EXPECT_FLOAT_EQ(a->Pos.x, 64.0f);
  EXPECT_FLOAT_EQ(a->Home.y, 96.0f);
  EXPECT_EQ(a->Texture, GameTexture(7));
  EXPECT_EQ(a->Layer, 0);
  EXPECT_EQ(a->HitRect.right, 32);
}

TEST_F(ActionChips, TheLargestChipNumbersKeepTheirTexelOrigin) {
  std::unique_ptr<CMapData> one = Sheet(1);
  std::unique_ptr<CMapData> sixteen = Sheet(16);
  chips.SetCell(0, 0, INT32_MAX);
  qm::LogCapture log;  // cells past the attribute table are floors, with a line each
  CMapChip* action = Chip(one.get(), 0, 0);
  EXPECT_FLOAT_EQ(action->UV.u, 0.0f);
  // With one cell per row the chip number is the row itself, and 2147483647 * 32 does not fit in
  // 32 bits, so the product must be formed in 64.
  EXPECT_FLOAT_EQ(action->UV.v, static_cast<float>(int64_t{INT32_MAX} * 32));
  // The puzzle chip's sheet is 16 cells across whatever the table holds.
  auto* puzzle =
      new CMapChipPZL(sixteen.get(), &chips, &objects, &enemies, &items, 0, 0, &camera, 1, 1);
  ASSERT_NE(puzzle, nullptr);
  // INT32_MAX % 16 is 15, and INT32_MAX / 16 is 134217727, whose texel row 4294967264 is again
  // past a signed 32-bit int.
  EXPECT_FLOAT_EQ(puzzle->UV.u, 15.0f * 32.0f);
  EXPECT_FLOAT_EQ(puzzle->UV.v, static_cast<float>(int64_t{INT32_MAX / 16} * 32));
}

TEST_F(ActionChips, AttributesMakeFloorsWallsAndSlopes) {
  std::unique_ptr<CMapData> sheet = Sheet(16);
  ASSERT_EQ(sheet->Slopes.size(), 4u);
  // The slope entry marked sheet cells 16 to 19 with 2 to 5; give other cells their own.
  sheet->Attribute[0][1] = 1;
  sheet->Attribute[0][2] = 9;  // names a piece the definition does not have
  struct Case {
    int chip;
    int32_t kind;
    uint8_t slope;
    int piece;
  } cases[] = {{0, kKindFloor, 0, -1},
               {1, kKindWall, 0, -1},
               {16, kKindWall, 1, 0},
               {19, kKindWall, 1, 3},
               {2, kKindWall, 0, -1}};
  // An attribute of 2 or more stands for slope piece attribute - 2: cell 16 holds 2 and gets piece
  // 0, cell 19 holds 5 and gets piece 3. Cell 2 holds 9, which would be piece 7 of four, so it
  // stays a plain wall and leaves a log line.
  for (const Case& c : cases) {
    chips.SetCell(5, 2, c.chip);
    qm::LogCapture log;
    CMapChip* chip = Chip(sheet.get(), 5, 2);
    EXPECT_EQ(chip->Kind, c.kind) << c.chip;
    EXPECT_EQ(chip->OnSlope, c.slope) << c.chip;
    EXPECT_FLOAT_EQ(chip->Color.a, 1.0f) << "floors stay opaque";
    if (c.piece >= 0) {
      const CTrapezo& piece = *sheet->Slopes[static_cast<size_t>(c.piece)];
      for (int i = 0; i < 4; ++i) {
        // The piece's points are relative to its cell, and cell (5, 2) starts at world (160, 64).
        EXPECT_FLOAT_EQ(chip->Corner[i].x, 160.0f + piece.Point[i].x);
        EXPECT_FLOAT_EQ(chip->Corner[i].y, 64.0f + piece.Point[i].y);
      }
    }
    EXPECT_EQ(log.Text().empty(), c.chip != 2) << log.Text();
    delete chip;
  }
}

TEST_F(ActionChips, ObjectCellsSpawnTheirPlacementsRowRightAfterTheChip) {
  std::unique_ptr<CMapData> sheet = Sheet(16);
  G().EnemyTable = {{"#0", "first", "1"}, {"#1", "second", "7", "0", "32,32", "0,0,32,32"}};
  G().ItemTable = {
      {"#0", "gem", "300", "0", "0", "0", "32,32", "0,0,32,32", "10", "1", "0", "8", "0"}};
  // The second field of a placement is the table row it spawns: "b" names enemy row 1, "a" and "g"
  // name row 0.
  enemies.push_back(std::make_unique<CEvent>("a,0,0,0,0,0,0,0,0"));
  enemies.push_back(std::make_unique<CEvent>("b,1,0,0,0,0,0,0,0"));
  items.push_back(std::make_unique<CEvent>("g,0,0,0,0,0,0,0,0"));
  objects.SetCell(1, 1, {1, 2});
  objects.SetCell(2, 1, {2, 1});
  objects.SetCell(3, 1, {1, 3});  // no third enemy placement
  objects.SetCell(4, 1, {7, 1});  // places nothing

  CMapChip* chip = Chip(sheet.get(), 1, 1);
  std::vector<CMover*> order;
  ForEachMover([&](CMover* m) { order.push_back(m); });
  ASSERT_GE(order.size(), 2u);
  // The enemy must be the last mover and the chip the one before it, which shows that the
  // constructor appends the object after its own chip.
  EXPECT_EQ(order[order.size() - 2], chip);
  auto* enemy = dynamic_cast<CEnemy*>(order.back());
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->Name, "second") << "the second placement names enemy row 1";
  EXPECT_EQ(enemy->HP, 7);
  EXPECT_FLOAT_EQ(enemy->Pos.x, 32.0f);
  EXPECT_EQ(enemy->CameraRef, &camera);

  Chip(sheet.get(), 2, 1);
  const std::vector<CItem*> spawned = All<CItem>();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0]->Score, 300);
  EXPECT_FLOAT_EQ(spawned[0]->Pos.x, 64.0f);
  EXPECT_EQ(spawned[0]->ItemScroll, &camera);

  // Counted before the last two chips, so the difference of 2 proves that neither the missing
  // placement nor the unknown object type 7 took a task.
  const int before = G().Tasks->GetNumActiveTask();
  qm::LogCapture log;
  Chip(sheet.get(), 3, 1);
  Chip(sheet.get(), 4, 1);
  EXPECT_EQ(G().Tasks->GetNumActiveTask(), before + 2) << "two chips and nothing else";
  EXPECT_THAT(log.Text(), HasSubstr("enemy placement 3"));
}

TEST_F(ActionChips, ResetPutsTheChipHomeAndSetsItFromTheCellUnderIt) {
  std::unique_ptr<CMapData> sheet = Sheet(16);
  sheet->Attribute[0][1] = 1;
  chips.SetSize(4, 4);
  CMapChip* chip = Chip(sheet.get(), 1, 2);
  // The cell was empty when the chip was built, which reads as chip 0 and so as a floor.
  EXPECT_EQ(chip->Kind, kKindFloor);
  chip->SetPos(500, 500);
  chips.SetCell(1, 2, 1);
  // Reset reads the layer again, so the wall written to the cell after construction takes effect
  // only here.
  chip->Reset();
  EXPECT_FLOAT_EQ(chip->Pos.x, 32.0f);
  EXPECT_FLOAT_EQ(chip->DrawPos.y, 64.0f);
  EXPECT_EQ(chip->Kind, kKindWall);
}

}  // namespace
