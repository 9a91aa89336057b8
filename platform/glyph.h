// Glyph outlines of Shift-JIS characters as 17-level grey bitmaps with the metrics
// the game places them by: the font's ascent and height, and each glyph's black
// box, origin and cell increment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

enum class FontFace {
  Gothic,  // the IPA gothic face
  Mincho,  // the IPA mincho face
  Game,    // the face of the font file the game adds; gothic until one is added
};

// What a font is made from. Only the face and the cell height shape the glyphs.
struct FontRequest {
  FontFace Face = FontFace::Gothic;
  int Height = 0;  // cell height in pixels: ascent + descent
  int Weight = 400;
};

struct TextMetrics {
  int32_t Height = 0;
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t InternalLeading = 0;
  int32_t ExternalLeading = 0;
  int32_t AveCharWidth = 0;
  int32_t MaxCharWidth = 0;
};

struct GlyphMetrics {
  uint32_t BlackBoxX = 0;
  uint32_t BlackBoxY = 0;
  int32_t OriginX = 0;  // left of the black box, from the pen
  int32_t OriginY = 0;  // top of the black box, above the baseline
  int16_t CellIncX = 0;
  int16_t CellIncY = 0;
};

// Bits holds BlackBoxY rows of Pitch bytes (the black box width rounded up to 4),
// each 0 (clear) to 16 (covered); empty for a blank glyph.
struct GlyphOutline {
  GlyphMetrics Metrics;
  uint32_t Pitch = 0;
  std::vector<uint8_t> Bits;
};

constexpr int GlyphLevels = 17;

class Font {
 public:
  virtual ~Font() = default;
  virtual TextMetrics GetTextMetrics() = 0;
  // code: a byte below 0x100, or lead byte × 256 + trail byte. A character that
  // cannot be mapped, or that the face lacks, gives a blank glyph. False only when
  // the glyph cannot be made at all.
  virtual bool GetGlyphOutline(unsigned code, GlyphOutline& out) = 0;
};

struct FakeGlyphs;

// A FreeType font, or one of fake when it is given. Null when the face's font file
// cannot be loaded (one log line per face).
std::unique_ptr<Font> CreateFont(const FontRequest& request, FakeGlyphs* fake = nullptr);

// The font for a request, made on the first request for its font file, height and
// weight and kept for the run, so that a glyph costs a render and not a font. Fakes
// are made afresh for every request. Null as CreateFont.
std::shared_ptr<Font> SharedFont(const FontRequest& request, FakeGlyphs* fake = nullptr);

// Makes the font file at path the game's own face. False when it holds no font.
bool AddGameFontFile(const std::string& path);

// Forgets the face loaded from the file at path and every font made from it, so that
// the next request reads the file again. A font still held elsewhere must not be used
// afterwards. For a reader that loads one file over and over (the fuzz harness).
void ReleaseFontFile(const std::string& path);

// The font file a face is read from.
std::string FontFilePath(FontFace face);

// Scripted glyphs for tests: every font made from it reports Metrics and gives Glyph
// for every code, or fails when Fail is set.
struct FakeGlyphs {
  TextMetrics Metrics;
  GlyphOutline Glyph;
  bool Fail = false;
  bool NoFont = false;
  std::vector<FontRequest> Requests;
  std::vector<unsigned> Codes;
};

}  // namespace qm
