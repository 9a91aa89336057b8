// The action mode's map chip: the cell by the size of the attribute table, slope
// pieces turned into slanted corners, and the enemy or item its object-layer cell
// places.
#pragma once

#include "puzzle/map_chip.h"

class CMapChipACT : public CMapChip {
 public:
  // The chip of tile (x, y), followed in the task list by what its object-layer cell
  // places.
  CMapChipACT(CMapData* mapData, CMapLayer* chipLayer, CMapLayer* objectLayer,
              const CEventList* enemyRecords, const CEventList* itemRecords, int x, int y,
              SVector3* view);

  void SetChip(int x, int y) override;
  // The enemy or item of tile (x, y), standing at (px, py).
  void SpawnObjects(int x, int y, float px, float py);
};
QM_TASK_FITS(CMapChipACT);
