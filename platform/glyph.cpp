#include "platform/glyph.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "platform/cp932.h"
#include "platform/log.h"

namespace qm {

namespace {

// The Debian IPA fonts, named by file: fontconfig's idea of "gothic" varies.
const char* const kGothicPath = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char* const kMinchoPath = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

std::string g_gameFontPath;

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      LogLine("text: FreeType cannot start; no glyphs");
      l = nullptr;
    }
    return l;
  }();
  return library;
}

// Faces by file, and the fonts made from them by file, height and weight.
std::map<std::string, FT_Face>& Faces() {
  static std::map<std::string, FT_Face> faces;
  return faces;
}
using FontKey = std::tuple<std::string, int, int>;
std::map<FontKey, std::shared_ptr<Font>>& Fonts() {
  static std::map<FontKey, std::shared_ptr<Font>> fonts;
  return fonts;
}
std::set<FT_Face>& FacesWithBadCells() {
  static std::set<FT_Face> faces;
  return faces;
}
std::set<FT_Face>& FacesWithHugeGlyphs() {
  static std::set<FT_Face> faces;
  return faces;
}

// A glyph may span this many cells (the text height) across, down and in its advance.
constexpr int kMaxGlyphCells = 4;

// Faces stay loaded for the run, one per file; a file that failed is not retried.
FT_Face LoadFace(const std::string& path) {
  std::map<std::string, FT_Face>& faces = Faces();
  auto it = faces.find(path);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  FT_Library library = Library();
  if (library == nullptr || FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    LogLine("text: cannot load the font " + path);
    face = nullptr;
  } else if (!FT_IS_SCALABLE(face)) {
    LogLine("text: " + path + " is no outline font");
    FT_Done_Face(face);
    face = nullptr;
  }
  faces[path] = face;
  return face;
}

// The advance as the glyph record holds it: a huge font saturates, never wraps.
int16_t CellIncrement(FT_Pos advance) {
  const int64_t pixels = (static_cast<int64_t>(advance) + 32) >> 6;
  return static_cast<int16_t>(std::clamp<int64_t>(pixels, INT16_MIN, INT16_MAX));
}

// Font units above and below the baseline that a cell of the font's height spans.
struct CellMetrics {
  FT_Long Ascent;
  FT_Long Descent;
};

void TellBadCell(FT_Face face, const CellMetrics& cell, FT_Long em, const char* instead) {
  if (!FacesWithBadCells().insert(face).second) return;
  LogLine("text: the font " + std::string(face->family_name ? face->family_name : "?") +
          " has a cell of " + std::to_string(cell.Ascent + cell.Descent) + " units (ascent " +
          std::to_string(cell.Ascent) + ", descent " + std::to_string(cell.Descent) +
          ") in an em of " + std::to_string(em) + "; " + instead);
}

// The cell of the Windows text metrics: OS/2's win ascent and descent (not the typo
// values FreeType prefers, which leave descenders outside), then hhea's, then whatever
// FreeType made of the face. The em is sized so that the cell fills the text height; a
// cell smaller than the em would ask FreeType for glyphs many times the text's size (a
// cell of one unit: a thousand times), which costs seconds and gigabytes per glyph. No
// font of ours has one: such a cell gives way to the next source whose cell holds the
// em, or failing that is taken as the em's height, its ascent keeping its share.
CellMetrics FaceCellMetrics(FT_Face face) {
  std::vector<CellMetrics> cells;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
    cells.push_back({os2->usWinAscent, os2->usWinDescent});
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (hhea && hhea->Ascender - hhea->Descender > 0)
    cells.push_back({hhea->Ascender, -hhea->Descender});
  if (face->ascender - face->descender > 0) cells.push_back({face->ascender, -face->descender});
  const FT_Long em = std::max<FT_Long>(face->units_per_EM, 1);
  if (cells.empty()) return {em, 0};
  for (const CellMetrics& cell : cells) {
    if (cell.Ascent + cell.Descent < em) continue;
    if (&cell != &cells.front())
      TellBadCell(face, cells.front(), em, "its glyphs are sized by another of its cells");
    return cell;
  }
  const CellMetrics& cell = cells.front();
  TellBadCell(face, cell, em, "its glyphs are sized by the em");
  const FT_Long span = cell.Ascent + cell.Descent;
  const FT_Long ascent = span > 0 ? cell.Ascent * em / span : em;
  return {ascent, em - ascent};
}

class FreeTypeFont : public Font {
 public:
  FreeTypeFont(FT_Face face, int height) : face_(face), height_(height > 0 ? height : 1) {
    FT_New_Size(face_, &size_);
    FT_Activate_Size(size_);
    // The height is the cell, ascent plus descent, as the game's fonts were sized:
    // the em is the part of it that the font's units per em take.
    const CellMetrics cell = FaceCellMetrics(face_);
    const double scale = height_ / static_cast<double>(cell.Ascent + cell.Descent);
    FT_Size_RequestRec req{};
    req.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    req.height = std::max<FT_Long>(1, std::lround(face_->units_per_EM * scale * 64.0));
    FT_Request_Size(face_, &req);
    emPixels_ = face_->units_per_EM * scale;
    metrics_.Height = height_;
    metrics_.Ascent = static_cast<int32_t>(std::lround(cell.Ascent * scale));
    metrics_.Descent = height_ - metrics_.Ascent;
    metrics_.InternalLeading =
        height_ - static_cast<int32_t>(std::lround(face_->units_per_EM * scale));
    metrics_.MaxCharWidth = static_cast<int32_t>(std::lround(face_->max_advance_width * scale));
    metrics_.AveCharWidth = metrics_.MaxCharWidth / 2;
  }
  ~FreeTypeFont() override { FT_Done_Size(size_); }

  TextMetrics GetTextMetrics() override { return metrics_; }

  bool GetGlyphOutline(unsigned code, GlyphOutline& out) override {
    out = GlyphOutline{};
    char32_t cp = 0;
    FT_UInt index = Cp932CodeToUnicode(code, cp) ? FT_Get_Char_Index(face_, cp) : 0;
    if (index == 0) return Blank(code, out);
    FT_Activate_Size(size_);
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
      return Blank(code, out);
    }
    if (Oversized(code, face_->glyph)) return Blank(code, out);
    if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) return Blank(code, out);
    FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    out.Metrics.CellIncX = CellIncrement(slot->advance.x);
    out.Metrics.OriginX = slot->bitmap_left;
    out.Metrics.OriginY = slot->bitmap_top;
    if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
    out.Metrics.BlackBoxX = bm.width;
    out.Metrics.BlackBoxY = bm.rows;
    out.Pitch = (bm.width + 3) & ~3u;
    out.Bits.assign(static_cast<size_t>(out.Pitch) * bm.rows, 0);
    unsigned grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    // Coverage to level by table: a division per pixel costs more than the rendering.
    static uint8_t level[256];
    static unsigned tableGrays = 0;
    if (tableGrays != grays) {
      for (unsigned v = 0; v < 256; ++v)
        level[v] = static_cast<uint8_t>((v * 16u + grays / 2) / grays);
      tableGrays = grays;
    }
    for (unsigned r = 0; r < bm.rows; ++r) {
      const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      uint8_t* dst = out.Bits.data() + static_cast<size_t>(r) * out.Pitch;
      for (unsigned c = 0; c < bm.width; ++c) dst[c] = level[src[c]];
    }
    return true;
  }

 private:
  // A glyph whose outline or advance spans more than a few cells: no texel outside its
  // cell is ever shown, and rendering it would cost its whole square (a damaged font
  // can reach gigabytes). It is left blank; the font is named once.
  bool Oversized(unsigned code, FT_GlyphSlot slot) {
    const FT_Pos limit = static_cast<FT_Pos>(kMaxGlyphCells) * height_ * 64;
    FT_BBox box{0, 0, 0, 0};
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Get_CBox(&slot->outline, &box);
    const FT_Pos advance = slot->advance.x < 0 ? -slot->advance.x : slot->advance.x;
    if (box.xMax - box.xMin <= limit && box.yMax - box.yMin <= limit && advance <= limit)
      return false;
    if (FacesWithHugeGlyphs().insert(face_).second) {
      LogLine("text: the font " + std::string(face_->family_name ? face_->family_name : "?") +
              " has glyphs (the first: code " + std::to_string(code) + ", " +
              std::to_string((box.xMax - box.xMin) >> 6) + "x" +
              std::to_string((box.yMax - box.yMin) >> 6) + " pixels, advance " +
              std::to_string(advance >> 6) + ") over " + std::to_string(kMaxGlyphCells) +
              " cells of " + std::to_string(height_) + " pixels; they are left blank");
    }
    return true;
  }

  // No bits, and the advance of a half- or full-width character of this font.
  bool Blank(unsigned code, GlyphOutline& out) {
    out = GlyphOutline{};
    const double advance = code > 0xFF ? emPixels_ : emPixels_ / 2;
    out.Metrics.CellIncX = CellIncrement(std::llround(advance * 64.0));
    return true;
  }

  FT_Face face_;
  FT_Size size_ = nullptr;
  int height_;
  double emPixels_ = 0;
  TextMetrics metrics_;
};

class FakeFont : public Font {
 public:
  explicit FakeFont(FakeGlyphs* f) : f_(f) {}
  TextMetrics GetTextMetrics() override { return f_->Metrics; }
  bool GetGlyphOutline(unsigned code, GlyphOutline& out) override {
    f_->Codes.push_back(code);
    if (f_->Fail) return false;
    out = f_->Glyph;
    return true;
  }

 private:
  FakeGlyphs* f_;
};

}  // namespace

std::string FontFilePath(FontFace face) {
  switch (face) {
    case FontFace::Mincho:
      return kMinchoPath;
    case FontFace::Game:
      if (!g_gameFontPath.empty()) return g_gameFontPath;
      break;
    case FontFace::Gothic:
      break;
  }
  return kGothicPath;
}

std::unique_ptr<Font> CreateFont(const FontRequest& request, FakeGlyphs* fake) {
  if (fake != nullptr) {
    fake->Requests.push_back(request);
    if (fake->NoFont) return nullptr;
    return std::make_unique<FakeFont>(fake);
  }
  FT_Face face = LoadFace(FontFilePath(request.Face));
  if (face == nullptr) return nullptr;
  return std::make_unique<FreeTypeFont>(face, request.Height);
}

std::shared_ptr<Font> SharedFont(const FontRequest& request, FakeGlyphs* fake) {
  if (fake != nullptr) return CreateFont(request, fake);
  // By file, so that the game's face comes anew once its own file is added.
  std::map<FontKey, std::shared_ptr<Font>>& fonts = Fonts();
  const FontKey key{FontFilePath(request.Face), request.Height, request.Weight};
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  std::shared_ptr<Font> font = CreateFont(request);
  // A file that cannot be loaded is not asked for again either.
  fonts[key] = font;
  return font;
}

bool AddGameFontFile(const std::string& path) {
  if (LoadFace(path) == nullptr) return false;
  g_gameFontPath = path;
  return true;
}

void ReleaseFontFile(const std::string& path) {
  std::map<FontKey, std::shared_ptr<Font>>& fonts = Fonts();
  for (auto it = fonts.begin(); it != fonts.end();)
    it = std::get<0>(it->first) == path ? fonts.erase(it) : std::next(it);
  std::map<std::string, FT_Face>& faces = Faces();
  auto face = faces.find(path);
  if (face == faces.end()) return;
  if (face->second) {
    FacesWithBadCells().erase(face->second);
    FacesWithHugeGlyphs().erase(face->second);
    FT_Done_Face(face->second);
  }
  faces.erase(face);
}

}  // namespace qm
