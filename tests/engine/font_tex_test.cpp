#include "engine/font_tex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TEST(FontTex, GlyphCodes) {
  struct Case {
    const char* text;
    unsigned code;
  } cases[] = {
      {"\x82\xA0", 0x82A0}, {"\xB1", 0xB1},       {"A_", 0x41},   {"\xE0\x40", 0xE040},
      {"\xFC\xFC", 0xFCFC}, {"\x9F\x7E", 0x9F7E}, {"\xA0", 0xA0}, {"\x80", 0x80},
      {"\xFD", 0xFD},       {"\x81", 0x8100},     {"", 0},        {"第", 0x91E6},
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphCode(c.text), c.code) << std::hex << c.code;
  EXPECT_EQ(GlyphCode(nullptr), 0u);
}

TEST(FontTex, LevelsToAlpha) {
  const uint8_t levels[] = {0, 1, 2, 8, 15, 16, 17, 255};
  const uint8_t alphas[] = {0, 15, 31, 127, 239, 255, 255, 255};
  for (size_t i = 0; i < std::size(levels); ++i)
    EXPECT_EQ(GlyphAlpha(levels[i]), alphas[i]) << int(levels[i]);
}

TEST(FontTex, FontRecordByKind) {
  struct Case {
    int kind;
    const char* face;
    qm::FontFace file;
  } cases[] = {
      {0, "MS ゴシック", qm::FontFace::Gothic},    {1, "ＭＳ 明朝", qm::FontFace::Mincho},
      {2, "PelkFontN04", qm::FontFace::Game},      {3, "ＭＳ ゴシック", qm::FontFace::Gothic},
      {-1, "ＭＳ ゴシック", qm::FontFace::Gothic},
  };
  for (const Case& c : cases) {
    SFontRecord r = MakeFontRecord(c.kind, 24);
    EXPECT_EQ(r.FaceName, c.face) << c.kind;
    EXPECT_EQ(r.Face, c.file) << c.kind;
    EXPECT_EQ(r.Height, 24);
    EXPECT_EQ(r.Weight, 500);
    EXPECT_EQ(r.CharSet, 128);
    EXPECT_EQ(r.PitchAndFamily, 0x31);
  }
  EXPECT_STRNE(MakeFontRecord(0, 8).FaceName.c_str(), MakeFontRecord(3, 8).FaceName.c_str())
      << "kind 0 writes MS half-width, the fallback full-width";
}

// A 4 × 3 box of level 16 with one padding byte a row, placed by its origin.
qm::GlyphOutline Box(int originX, int originY) {
  qm::GlyphOutline g;
  g.Metrics.BlackBoxX = 3;
  g.Metrics.BlackBoxY = 3;
  g.Metrics.OriginX = originX;
  g.Metrics.OriginY = originY;
  g.Metrics.CellIncX = 4;
  g.Pitch = 4;
  g.Bits = {16, 8, 1, 0, 16, 8, 1, 0, 16, 8, 1, 0};
  return g;
}

TEST(FontTex, TexelsAreClippedToTheTexture) {
  struct Case {
    int originX, originY, ascent;
    std::vector<const char*> rows;  // '#' 255, '+' 127, '.' 15, 'o' white alpha 0, ' ' clear
  } cases[] = {
      {0, 3, 3, {"#+.o", "#+.o", "#+.o", "    "}},
      {-2, 3, 3, {".o  ", ".o  ", ".o  ", "    "}},  // origin left of the cell
      {2, 1, 3, {"    ", "    ", "  #+", "  #+"}},   // box past the right and the bottom
      {1, 9, 3, {"    ", "    ", "    ", "    "}},   // wholly above
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> texels(6 * 4, 0xDEADBEEF);
    WriteGlyphTexels(Box(c.originX, c.originY), c.ascent, texels.data(), 6, 4, 4);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        char want = x < 4 ? c.rows[y][x] : ' ';
        uint32_t expected = want == '#'   ? 0xFFFFFFFFu
                            : want == '+' ? 0x7FFFFFFFu
                            : want == '.' ? 0x0FFFFFFFu
                            : want == 'o' ? 0x00FFFFFFu
                                          : 0u;
        EXPECT_EQ(texels[y * 6 + x], expected)
            << c.originX << "," << c.originY << " at " << x << "," << y;
      }
    }
  }
}

TEST(FontTex, ShortBitmapsAreNotOverread) {
  qm::GlyphOutline g = Box(0, 3);
  g.Bits.resize(5);  // fewer bytes than the box claims
  std::vector<uint32_t> texels(16, 1);
  WriteGlyphTexels(g, 3, texels.data(), 4, 4, 4);
  EXPECT_EQ(texels[0], 0xFFFFFFFFu);
  EXPECT_EQ(texels[4], 0xFFFFFFFFu);
  EXPECT_EQ(texels[5], 0u);
  g.Bits.clear();
  WriteGlyphTexels(g, 3, texels.data(), 4, 4, 4);
  for (uint32_t t : texels) EXPECT_EQ(t, 0u) << "a blank glyph leaves the texture clear";
}

TEST(FontTex, ARealGlyphFillsItsCell) {
  if (access(qm::FontFilePath(qm::FontFace::Gothic).c_str(), R_OK) != 0) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) FAIL() << "the gothic font is missing";
    GTEST_SKIP() << "the gothic font is missing";
  }
  SFontRecord record = MakeFontRecord(0, 24);
  std::unique_ptr<qm::Font> font = qm::CreateFont({record.Face, record.Height, record.Weight});
  ASSERT_TRUE(font);
  qm::GlyphOutline g;
  ASSERT_TRUE(font->GetGlyphOutline(GlyphCode("あ"), g));
  qm::TextMetrics tm = font->GetTextMetrics();
  int w = g.Metrics.CellIncX, h = tm.Height;
  ASSERT_EQ(w, 24);
  std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
  WriteGlyphTexels(g, tm.Ascent, texels.data(), w, w, h);
  int opaque = 0, covered = 0;
  for (uint32_t t : texels) {
    EXPECT_TRUE(t == 0 || (t & 0x00FFFFFF) == 0x00FFFFFF);
    covered += (t >> 24) != 0;
    opaque += (t >> 24) == 255;
  }
  EXPECT_GT(covered, 60);
  EXPECT_GT(opaque, 20);
  EXPECT_LT(covered, w * h / 2);
}

}  // namespace
