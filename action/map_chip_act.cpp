/*
 * Builds one map tile as a task and whatever enemy or item stands on it. The constructor fixes the
 * position, then has SetChip turn the chip number into a texture cell and a floor, wall or slope,
 * and SpawnObjects read the object layer. A placement goes through two lookups in PlacedRow: the
 * cell numbers a placement record, and that record names a table row. Bad map data is logged and
 * degrades to a floor, a plain wall or no object.
 */
#include "action/map_chip_act.h"

#include <cstdint>
#include <string>

#include "action/action_tasks.h"
#include "action/enemy.h"
#include "game/act_game.h"
#include "platform/log.h"
#include "platform/numbers.h"
#include "puzzle/item.h"

namespace {

constexpr int kChipPixels = 32;

enum : int {
  kPlaceEnemy = 1,
  kPlaceItem = 2,
};

// The placement record k (counted from 1) and the table row it names, or null with
// one line to the log.
const TableRecord* PlacedRow(const CEventList* records, int k, const Table& table, const char* what,
                             int x, int y) {
  // Two bases meet here: k counts from 1, while TableRow counts from 0. So k = 1 reads records[0],
  // and its TableRow 0 is the table's first row. A null record becomes row -1 and is rejected with
  // the other bad rows.
  const std::string where = " at tile (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  if (!records || k < 1 || static_cast<size_t>(k) > records->size()) {
    qm::LogLine(std::string(what) + " placement " + std::to_string(k) + where +
                " does not exist; nothing is placed");
    return nullptr;
  }
  const CEvent* record = (*records)[static_cast<size_t>(k) - 1].get();
  const int row = record ? record->TableRow : -1;
  if (row < 0 || static_cast<size_t>(row) >= table.size()) {
    qm::LogLine(std::string(what) + " placement " + std::to_string(k) + where +
                " names table row " + std::to_string(row) +
                ", which is not there; nothing is placed");
    return nullptr;
  }
  return &table[static_cast<size_t>(row)];
}

}  // namespace

// Pos must be set before SetChip, which adds it to the slope corners.
CMapChipACT::CMapChipACT(CMapData* mapData, CMapLayer* chipLayer, CMapLayer* objectLayer,
                         const CEventList* enemyRecords, const CEventList* itemRecords, int x,
                         int y, SVector3* view)
    : CMapChip(mapData, chipLayer, objectLayer, enemyRecords, itemRecords, view) {
  if (mapData) Texture = GameTexture(mapData->TextureIndex);
  SetSize(32.0f, 32.0f);
  const float px = static_cast<float>(x) * kChipPixels;
  const float py = static_cast<float>(y) * kChipPixels;
  SetPos(px, py);
  Home = SVector2{px, py};
  HitRect = SHitRect{0, 0, 32, 32};
  CMapChipACT::SetChip(x, y);
  Layer = 0;
  SpawnObjects(x, y, px, py);
}

void CMapChipACT::SetChip(int x, int y) {
  const int c = ChipNumber(x, y);
  // The sheet is as many cells across as the attribute table has rows.
  int n = MapData ? static_cast<int>(MapData->Attribute.size()) : 0;
  if (n < 1) n = 1;
  // Texel origins of large chip numbers lie past what an int holds.
  SetUV(static_cast<float>(int64_t{c % n} * kChipPixels),
        static_cast<float>(int64_t{c / n} * kChipPixels));

  // With 10 attribute rows, chip 23 has row 2 and column 3, so its texture cell starts at (96,
  // 64). A negative chip such as -3 still gives row 0, and only the column test stops it.
  int a = 0;
  const int row = c / n;
  const int column = c % n;
  if (MapData && row >= 0 && static_cast<size_t>(row) < MapData->Attribute.size() && column >= 0 &&
      static_cast<size_t>(column) < MapData->Attribute[static_cast<size_t>(row)].size()) {
    a = MapData->Attribute[static_cast<size_t>(row)][static_cast<size_t>(column)];
  } else if (MapData) {
    qm::LogLine("action map chip " + std::to_string(c) + " at tile (" + std::to_string(x) + ", " +
                std::to_string(y) + ") has no attribute in \"" + MapData->MapName +
                "\"; it is a floor");
  }

  // Cleared first, since the returns for floor, plain wall and missing piece below leave it alone.
  OnSlope = 0;
  if (a < 1) {
    Kind = kKindFloor;
    return;
  }
  Kind = kKindWall;
  // Attribute 1 is a plain wall; from 2 up it picks slope piece a - 2, so 5 means piece 3. Without
  // MapData a stays 0, so the code below can rely on MapData.
  if (a < 2) return;
  const size_t piece = static_cast<size_t>(a) - 2;
  if (piece >= MapData->Slopes.size() || !MapData->Slopes[piece]) {
    qm::LogLine("action map chip " + std::to_string(c) + " names slope piece " +
                std::to_string(piece) + ", which \"" + MapData->MapName +
                "\" does not have; it is a plain wall");
    return;
  }
  const CTrapezo& slope = *MapData->Slopes[piece];
  for (int i = 0; i < 4; ++i) {
    Corner[i] = SVector3{Pos.x + slope.Point[i].x, Pos.y + slope.Point[i].y, 0.0f};
  }
  OnSlope = 1;
}

void CMapChipACT::SpawnObjects(int x, int y, float px, float py) {
  if (!ObjectLayer || !g_game) return;
  const std::vector<int> cell = ObjectLayer->GetCell(x, y);
  if (cell.empty()) return;
  if (cell[0] != kPlaceEnemy && cell[0] != kPlaceItem) return;
  // A cell without a second value gives 0, which PlacedRow logs and refuses.
  const int k = cell.size() > 1 ? cell[1] : 0;
  const int ix = qm::TruncSaturating(px);
  const int iy = qm::TruncSaturating(py);
  if (cell[0] == kPlaceEnemy) {
    if (const TableRecord* row = PlacedRow(EnemyRecords, k, g_game->EnemyTable, "enemy", x, y)) {
      new CEnemy(*row, ix, iy, View);
    }
    return;
  }
  if (const TableRecord* row = PlacedRow(ItemRecords, k, g_game->ItemTable, "item", x, y)) {
    new CItem(*row, ix, iy, View);
  }
}
