#include "engine/font_tex.h"

#include <cstring>

#include "platform/cp932.h"

SFontRecord MakeFontRecord(int kind, int size) {
  SFontRecord r;
  r.Height = size;
  switch (kind) {
    case 0:
      r.FaceName = "MS ゴシック";
      r.Face = qm::FontFace::Gothic;
      break;
    case 1:
      r.FaceName = "ＭＳ 明朝";
      r.Face = qm::FontFace::Mincho;
      break;
    case 2:
      r.FaceName = "PelkFontN04";
      r.Face = qm::FontFace::Game;
      break;
    default:
      r.FaceName = "ＭＳ ゴシック";
      r.Face = qm::FontFace::Gothic;
      break;
  }
  return r;
}

unsigned GlyphCode(const char* text) {
  if (text == nullptr) return 0;
  unsigned char first = static_cast<unsigned char>(text[0]);
  if (qm::IsCp932LeadByte(first)) return first * 256u + static_cast<unsigned char>(text[1]);
  return first;
}

void WriteGlyphTexels(const qm::GlyphOutline& glyph, int ascent, uint32_t* texels, int pitch,
                      int width, int height) {
  if (texels == nullptr || width <= 0 || height <= 0 || pitch < width) return;
  std::memset(texels, 0, sizeof(uint32_t) * static_cast<size_t>(pitch) * height);
  const qm::GlyphMetrics& m = glyph.Metrics;
  const size_t available = glyph.Bits.size();
  for (uint32_t r = 0; r < m.BlackBoxY; ++r) {
    int64_t y = static_cast<int64_t>(ascent) - m.OriginY + r;
    if (y < 0 || y >= height) continue;
    for (uint32_t c = 0; c < glyph.Pitch; ++c) {
      size_t index = static_cast<size_t>(r) * glyph.Pitch + c;
      if (index >= available) return;
      int64_t x = static_cast<int64_t>(m.OriginX) + c;
      if (x < 0 || x >= width) continue;
      uint32_t alpha = GlyphAlpha(glyph.Bits[index]);
      texels[y * pitch + x] = (alpha << 24) | 0x00FFFFFFu;
    }
  }
}
