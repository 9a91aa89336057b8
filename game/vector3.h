// Three floats; the game uses x and y only and keeps z for the vertex-shaped records.
#pragma once

struct SVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
