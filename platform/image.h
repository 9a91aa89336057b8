// A decoded picture: rows from the top, one 32-bit ARGB value per pixel
// (in memory the bytes B, G, R, A, as the device's A8R8G8B8 format holds them).
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace qm
