// One character of text rendered into a texture of its own: white texels whose alpha
// is the glyph's coverage, drawn tinted and faded by the vertex colour.
#pragma once

#include <cstdint>
#include <string>

#include "engine/texture.h"
#include "platform/glyph.h"

// The record every glyph font is made from; only the face and the height shape the
// glyphs here, the rest is kept as the game asks for it.
struct SFontRecord {
  int32_t Height = 0;
  int32_t Width = 0;
  int32_t Escapement = 0;
  int32_t Orientation = 0;
  int32_t Weight = 500;
  uint8_t Italic = 0;
  uint8_t Underline = 0;
  uint8_t StrikeOut = 0;
  uint8_t CharSet = 128;     // Shift-JIS
  uint8_t OutPrecision = 7;  // outline fonts only
  uint8_t ClipPrecision = 0;
  uint8_t Quality = 4;            // antialiased
  uint8_t PitchAndFamily = 0x31;  // fixed pitch, modern
  std::string FaceName;           // Shift-JIS
  qm::FontFace Face = qm::FontFace::Gothic;
};

// Font kinds: 0 gothic, 1 mincho, 2 the game's own face; any other kind is gothic.
SFontRecord MakeFontRecord(int kind, int size);

// The glyph code of the character at text: lead byte × 256 + trail byte for a
// double-byte character, else the byte. A lead byte at the end of the text pairs
// with its terminating zero.
unsigned GlyphCode(const char* text);

// The alpha of a grey level 0..16 (0, 15, ..., 127, ..., 255).
inline uint8_t GlyphAlpha(uint8_t level) {
  return static_cast<uint8_t>((level > 16 ? 16 : level) * 255 / 16);
}

// Clears width × height texels (pitch texels a row) and writes the glyph's bitmap
// into them as white with the coverage as alpha, the bitmap's top-left at (origin
// x, ascent - origin y). Texels outside the texture are skipped.
void WriteGlyphTexels(const qm::GlyphOutline& glyph, int ascent, uint32_t* texels, int pitch,
                      int width, int height);

class CFontTex : public CTexture {
 public:
  // character points at one byte, or two when the first is a lead byte. Its texture
  // holds the glyph's whole cell: the cell increment wide, the font's height tall.
  // glyphs: the fake the outlines come from; null: FreeType.
  CFontTex(qm::Device* device, int size, const char* character, int kind,
           qm::FakeGlyphs* glyphs = nullptr);
  ~CFontTex() override = default;

  // Corners top-left, top-right, bottom-left, bottom-right; the vertex colour tints
  // and fades the glyph. Leaves alpha blending on.
  void Draw(const SQuadCorner& topLeft, const SQuadCorner& topRight, const SQuadCorner& bottomLeft,
            const SQuadCorner& bottomRight);

  const qm::TextMetrics& GetTextMetrics() const { return TextMetrics; }
  const qm::GlyphMetrics& GetGlyphMetrics() const { return GlyphMetrics; }
  int GetSize() const { return Size; }

 private:
  qm::TextMetrics TextMetrics;
  qm::GlyphMetrics GlyphMetrics;
  int32_t Size;
};
