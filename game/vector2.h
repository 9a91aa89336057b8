// Two floats: a point, a size or a map cell.
#pragma once

struct SVector2 {
  float x = 0.0f;
  float y = 0.0f;
};
