// A placement record: the parameters of one object a stage puts on its map, read
// from one line "name,row,v1,v2,x,y,r,g,b$line$line...".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/vector2.h"

class CEvent {
 public:
  // A first piece with fewer than nine values reads the missing ones as 0.
  explicit CEvent(const std::string& line);

  std::string RecordName;
  int TableRow = 0;
  int Value1 = 0;
  int Value2 = 0;
  SVector2 Target;                 // a map cell
  std::vector<std::string> Lines;  // conversation lines, in order
  uint32_t Color = 0xFF000000;     // ARGB, alpha always 255
};
