// The device's small debug-text font: the printable ASCII characters of the gothic
// face, rendered once into a texture and drawn as quads.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx.h"

namespace qm {

class DebugFont {
 public:
  // Null (with one log line) when no usable font file is installed.
  static DebugFont* Create(Device* device, int height, int width, int weight);
  ~DebugFont();
  DebugFont(const DebugFont&) = delete;
  DebugFont& operator=(const DebugFont&) = delete;

  // Draws from (x, y), the top-left corner of the first cell, without clipping. Bytes
  // outside printable ASCII advance by one cell. Leaves every device state as it found it.
  void DrawText(const char* text, int x, int y, uint32_t color);

  // Fonts alive in the process (tests).
  static int LiveCount();

 private:
  DebugFont() = default;

  struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int left = 0, top = 0, width = 0, height = 0, advance = 0;
  };
  Device* device_ = nullptr;
  Texture* texture_ = nullptr;
  Glyph glyphs_[96];
  int ascent_ = 0;
  int cellWidth_ = 8;
};

// The font file the gothic face maps to; empty when none is installed.
std::string GothicFontPath();

}  // namespace qm
