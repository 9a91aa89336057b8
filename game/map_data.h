// Map definitions: one tile sheet with an attribute per sheet cell and the slope
// pieces of its sloping cells, built from one record of "Map.bin".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/vector2.h"

// One 32-pixel cell of a slope: top-left, bottom-left, bottom-right, top-right,
// relative to the cell's top-left corner.
struct CTrapezo {
  SVector2 Point[4];
};

class CMapData {
 public:
  static constexpr int kCellPixels = 32;
  // A grid larger than this many cells, or longer than this on a side, is refused as
  // malformed: 1024 cells of 32 pixels are wider than any texture the device makes.
  static constexpr long kMaxCells = 1L << 20;
  static constexpr int kMaxSide = 1024;

  // Lines: 0 the "#" line, 1 name, 2 texture index, 3 "cols,rows", then rows lines
  // of Attribute, rows lines of Attribute2, then the slope line ("#" between
  // entries of eight values). Missing lines and values read as 0.
  explicit CMapData(const std::vector<std::string>& record);
  CMapData(const CMapData&) = delete;
  CMapData& operator=(const CMapData&) = delete;

  // A slope surface in sheet pixels, cut into one piece per cell from (x0, y0) to
  // (x3, y3); each piece's cell gets the attribute index + 2. Pieces whose cell lies
  // outside the grid are not made.
  void AddSlope(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);

  std::string MapName;
  int TextureIndex = 0;
  std::vector<std::vector<int>> Attribute;   // [sheet row][sheet column]
  std::vector<std::vector<int>> Attribute2;  // same shape; kept, never read
  std::vector<std::unique_ptr<CTrapezo>> Slopes;
};
