/*
 * Sets up the sprite of one map cell and places the item the object layer names there. A puzzle
 * chip reads its number from the chip layer, takes its picture from that number and its kind from
 * the attribute table, then spawns its item. Reset returns to Home and calls the virtual SetChip
 * again, but spawns nothing. Map values that cannot be used are logged and then replaced by a
 * default or skipped, so the stage is still built.
 */
#include "puzzle/map_chip.h"

#include <cstdint>
#include <string>

#include "game/act_game.h"
#include "platform/log.h"
#include "platform/numbers.h"
#include "puzzle/item.h"

namespace {

constexpr int kChipPixels = 32;

// Chip c's attribute: row c / 16, column c mod 16 of the definition's table. A cell the
// table does not hold reads as 0 (floor), with one line to the log.
int ChipAttribute(const CMapData* data, int c) {
  // Chip 35 is row 2, column 3. The column is checked against its own row, so rows of different
  // lengths are allowed.
  const int row = c / kChipSheetColumns;
  const int column = c % kChipSheetColumns;
  if (data && row >= 0 && static_cast<size_t>(row) < data->Attribute.size() && column >= 0 &&
      static_cast<size_t>(column) < data->Attribute[static_cast<size_t>(row)].size()) {
    return data->Attribute[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  qm::LogLine("map chip " + std::to_string(c) + ": no attribute in the map definition" +
              (data ? " \"" + data->MapName + "\"" : std::string()) + "; it is a floor");
  return 0;
}

}  // namespace

CMapChip::CMapChip(CMapData* mapData, CMapLayer* chipLayer, CMapLayer* objectLayer,
                   const CEventList* enemyRecords, const CEventList* itemRecords, SVector3* view)
    : ChipLayer(chipLayer),
      ObjectLayer(objectLayer),
      EnemyRecords(enemyRecords),
      ItemRecords(itemRecords),
      MapData(mapData),
      View(view) {}

CMapChip::~CMapChip() = default;

bool CMapChip::Update(const SKeyState&) { return true; }

int CMapChip::ChipNumber(int x, int y) const {
  if (!ChipLayer) return 0;
  const std::vector<int> cell = ChipLayer->GetCell(x, y);
  return cell.empty() ? 0 : cell.front();
}

void CMapChip::Reset() {
  SetPos(Home.x, Home.y);
  // Pixels become tiles, then wrap into the layer: with 20 columns, a Home.x of 1056 is tile 33
  // and reads column 13.
  int x = qm::TruncSaturating(Home.x / kChipPixels);
  int y = qm::TruncSaturating(Home.y / kChipPixels);
  // A layer without a size does not wrap.
  if (ChipLayer) {
    const auto [w, h] = ChipLayer->GetSize();
    if (w > 0) x %= w;
    if (h > 0) y %= h;
  }
  SetChip(x, y);
}

CMapChipPZL::CMapChipPZL(CMapData* mapData, CMapLayer* chipLayer, CMapLayer* objectLayer,
                         const CEventList* enemyRecords, const CEventList* itemRecords, int x,
                         int y, SVector3* view, int, int)
    : CMapChip(mapData, chipLayer, objectLayer, enemyRecords, itemRecords, view) {
  if (mapData) {
    Texture = GameTexture(mapData->TextureIndex);
    // The whole map shares one definition, so the chip of tile (0, 0) alone logs the problem
    // instead of every chip repeating it.
    if (!Texture && x == 0 && y == 0) {
      qm::LogLine("map definition \"" + mapData->MapName + "\": texture " +
                  std::to_string(mapData->TextureIndex) + " is not in the texture list");
    }
  } else if (x == 0 && y == 0) {
    qm::LogLine("puzzle map chips without a map definition: the map is not drawn");
  }
  SetSize(32.0f, 32.0f);
  SetPos(static_cast<float>(x * kChipPixels), static_cast<float>(y * kChipPixels));
  Home = SVector2{Pos.x, Pos.y};
  HitRect = {0, 0, 32, 32};
  CMapChipPZL::SetChip(x, y);
  Layer = 0;
  SpawnItems(x, y);
}

CMapChipPZL::~CMapChipPZL() = default;

void CMapChipPZL::SetChip(int x, int y) {
  int c = ChipNumber(x, y);
  // A negative number would leave a negative remainder and so a texel origin outside the sheet.
  if (c < 0) {
    qm::LogLine("map cell (" + std::to_string(x) + ", " + std::to_string(y) + "): chip " +
                std::to_string(c) + " is not a sheet cell; chip 0 stands in");
    c = 0;
  }
  // Texel origins of large chip numbers lie past what an int holds.
  SetUV(static_cast<float>(int64_t{c % kChipSheetColumns} * kChipPixels),
        static_cast<float>(int64_t{c / kChipSheetColumns} * kChipPixels));
  // Below 1 is a floor, 1 and above a wall; 2 also raises StateFlag.
  const int a = ChipAttribute(MapData, c);
  if (a >= 1) {
    Kind = kKindWall;
    if (a == 2) StateFlag = 1;
  } else {
    Kind = kKindFloor;
    SetAlpha(225);
  }
}

// A cell that does not begin with 2 is passed over silently, while a 2 with unusable numbers is
// logged. Cell [2, 5, 0] at tile (3, 4) builds ItemTable[5] at pixel (96, 128) with the target,
// colour and lines of placement record 0.
void CMapChipPZL::SpawnItems(int x, int y) {
  if (!ObjectLayer) return;
  const std::vector<int> cell = ObjectLayer->GetCell(x, y);
  if (cell.empty() || cell[0] != 2) return;
  const std::string where = "object at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  if (cell.size() < 3) {
    qm::LogLine(where + " lacks its item or placement number; nothing is placed");
    return;
  }
  const int row = cell[1];
  const int placement = cell[2];
  if (!g_game || row < 0 || static_cast<size_t>(row) >= g_game->ItemTable.size()) {
    qm::LogLine(where + ": item " + std::to_string(row) + " is not in Item.bin; nothing is placed");
    return;
  }
  // A slot of the placement list may be null, so the pointer is tested as well as the index, and
  // only after the range check has passed.
  if (!ItemRecords || placement < 0 || static_cast<size_t>(placement) >= ItemRecords->size() ||
      !(*ItemRecords)[static_cast<size_t>(placement)]) {
    qm::LogLine(where + ": the stage has no placement record " + std::to_string(placement) +
                "; nothing is placed");
    return;
  }
  const CEvent& record = *(*ItemRecords)[static_cast<size_t>(placement)];
  // The pointer is not kept; from here on the item is reached through the task list.
  new CItem(g_game->ItemTable[static_cast<size_t>(row)], x * kChipPixels, y * kChipPixels, View,
            record.Target.x, record.Target.y, record.Color, record.Lines);
}
