// Map chips: the sprite of one 32 x 32 tile of a stage's map, a wall or a floor by the
// map definition's attribute table. The puzzle stage uses CMapChipPZL; the action
// mode has a chip of its own (action/map_chip_act.h).
#pragma once

#include <memory>
#include <vector>

#include "engine/task.h"
#include "game/event.h"
#include "game/map_data.h"
#include "game/map_layer.h"
#include "game/mover.h"
#include "game/vector2.h"
#include "game/vector3.h"

struct SKeyState;

using CEventList = std::vector<std::unique_ptr<CEvent>>;

// The puzzle tile sheet is 16 cells across.
inline constexpr int kChipSheetColumns = 16;

class CMapChip : public CMover {
 public:
  ~CMapChip() override;

  // True: a chip lives until the stage's tasks are destroyed.
  bool Update(const SKeyState& keys) override;
  // Back at home, set again from the chip-layer cell under it.
  void Reset() override;
  // Look and kind from the chip layer's cell (x, y).
  virtual void SetChip(int x, int y) = 0;

  CMapLayer* ChipLayer = nullptr;
  CMapLayer* ObjectLayer = nullptr;
  const CEventList* EnemyRecords = nullptr;
  const CEventList* ItemRecords = nullptr;
  CMapData* MapData = nullptr;
  SVector3* View = nullptr;
  SVector2 Home;

 protected:
  // Only the mover defaults and the pointers.
  CMapChip(CMapData* mapData, CMapLayer* chipLayer, CMapLayer* objectLayer,
           const CEventList* enemyRecords, const CEventList* itemRecords, SVector3* view);
  // The first value of the chip layer's cell (x, y); 0 for an empty cell.
  int ChipNumber(int x, int y) const;
};
QM_TASK_FITS(CMapChip);

class CMapChipPZL : public CMapChip {
 public:
  // The chip of tile (x, y), followed in the task list by the item its object-layer
  // cell places. width and height are the map's size in tiles and are not used.
  CMapChipPZL(CMapData* mapData, CMapLayer* chipLayer, CMapLayer* objectLayer,
              const CEventList* enemyRecords, const CEventList* itemRecords, int x, int y,
              SVector3* view, int width, int height);
  ~CMapChipPZL() override;

  void SetChip(int x, int y) override;
  // The item of the object-layer cell (x, y): [2, item row, placement index].
  void SpawnItems(int x, int y);
};
QM_TASK_FITS(CMapChipPZL);
