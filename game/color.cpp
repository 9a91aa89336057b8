/*
 * Packs a float colour into 32-bit ARGB with alpha in the top byte; 0.5 becomes 0x80.
 */
#include "game/color.h"

namespace {

uint32_t Channel(float v) {
  if (!(v > 0.0f)) return 0;  // also a NaN
  if (v >= 1.0f) return 0xFF;
  return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

}  // namespace

uint32_t SColor::ToARGB() const {
  return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}
