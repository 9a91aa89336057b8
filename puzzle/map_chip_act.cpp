// Stand-in for the action mode's chip operations so that the chip classes link; the
// action developer replaces this file with the real ones.
#include "puzzle/map_chip.h"

CMapChip::CMapChip(CMapData* mapData, CMapLayer* chipLayer, CMapLayer* objectLayer,
                   const CEventList* enemyRecords, const CEventList* itemRecords, int x, int y,
                   SVector3* view)
    : CMapChip(mapData, chipLayer, objectLayer, enemyRecords, itemRecords, view) {
  SetSize(32.0f, 32.0f);
  SetPos(static_cast<float>(x * 32), static_cast<float>(y * 32));
  Home = SVector2{Pos.x, Pos.y};
  HitRect = {0, 0, 32, 32};
}

void CMapChip::SetChip(int, int) {}

void CMapChip::SpawnObjects(int, int, float, float) {}
