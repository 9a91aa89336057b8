/*
 * Checks the CP932 conversions and the glyph rasteriser against real font files. The conversion
 * tests need no font; the glyph tests skip or fail when theirs cannot be read. A glyph test
 * creates a font from a face and a cell height, asks for outlines by CP932 code, and holds the
 * metrics and coverage bytes against that cell. The game face is state shared by the tests: a file
 * given to AddGameFontFile stays in force after the call, so a test that uses that face adds its
 * own file before creating fonts.
 */
#include "platform/glyph.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/cp932.h"
#include "platform/log.h"

namespace {

// Only the exact value "true" counts; an unset variable or "1" leaves a missing font a skip.
bool CiRequiresEverything() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// This has to be a macro: FAIL and GTEST_SKIP return from the function they stand in, which must
// be the test body itself. That return also keeps a CI failure from going on to the skip. It works
// only in functions returning void.
#define REQUIRE_FONT(face)                                                              \
  do {                                                                                  \
    if (access(qm::FontFilePath(face).c_str(), R_OK) != 0) {                            \
      if (CiRequiresEverything()) FAIL() << "font missing: " << qm::FontFilePath(face); \
      GTEST_SKIP() << "font missing: " << qm::FontFilePath(face);                       \
    }                                                                                   \
  } while (0)

// The other tests pass Japanese literals straight to the CP932 functions, so the compiler must
// encode them that way. Trail bytes may be ASCII values: in the last literal 0x6D and 0x6B are
// also "m" and "k", so such text cannot be searched byte by byte.
TEST(Cp932, LiteralsAreShiftJisBytes) {
  EXPECT_STREQ("あ", "\x82\xA0");
  EXPECT_STREQ("第一章", "\x91\xE6\x88\xEA\x8F\xCD");
  EXPECT_STREQ("～", "\x81\x60");
  EXPECT_STREQ("ＮＬ", "\x82\x6D\x82\x6B");
}

TEST(Cp932, CodesToCharacters) {
  // Codes up to 0xFF are single bytes, larger ones a lead byte times 256 plus a trail byte. The
  // rejected ones are a lead byte alone (0x82), a lead with an impossible trail (0x8200),
  // unassigned values, and 0x10000, which does not fit in two bytes and must not be cut down to 0.
  struct Case {
    unsigned code;
    char32_t expected;  // 0: no character
  } cases[] = {
      {0x82A0, U'\u3042'}, {0xB1, U'\uFF71'},   {0x41, U'A'},        {0x8140, U'\u3000'},
      {0x815F, U'\uFF3C'}, {0x8160, U'\uFF5E'}, {0x8790, U'\u2252'}, {0xFA40, U'\u2170'},
      {0x82, 0},           {0x8200, 0},         {0xA0, 0},           {0xFFFF, 0},
      {0x10000, 0},
  };
  for (const Case& c : cases) {
    char32_t out = 0;
    bool ok = qm::Cp932CodeToUnicode(c.code, out);
    EXPECT_EQ(ok, c.expected != 0) << std::hex << c.code;
    // The output is compared only on success, so nothing is promised here about its value after a
    // failure.
    if (ok) {
      EXPECT_EQ(out, c.expected) << std::hex << c.code;
    }
  }
}

TEST(Cp932, TextToUtf8) {
  // The literals are split because a hex escape takes every hex digit that follows: written
  // together, "\xA0A" would be one oversized escape, not a byte and a letter.
  EXPECT_EQ(qm::Cp932ToUtf8("\x82\xA0"
                            "A"),
            "\xE3\x81\x82"
            "A");
  EXPECT_EQ(qm::Cp932ToUtf8("終了確認"), "\xE7\xB5\x82\xE4\xBA\x86\xE7\xA2\xBA\xE8\xAA\x8D");
  // The incomplete character becomes U+FFFD, EF BF BD in UTF-8, and the text before it is kept.
  EXPECT_EQ(qm::Cp932ToUtf8("A\x82"), "A\xEF\xBF\xBD") << "a lone lead byte";
  EXPECT_EQ(qm::Cp932ToUtf8(""), "");
}

// OriginY is the height of the box's top edge above the baseline, so Ascent - OriginY is the row
// of the cell where the box starts. With an ascent of 20 and an OriginY of 18 it starts at row 2,
// and in a cell of 24 it may be at most 22 rows high. The box sizes are unsigned; the casts keep
// the sums signed, so a negative origin is not turned into a huge number.
void ExpectInsideCell(const qm::GlyphOutline& g, const qm::TextMetrics& tm, const char* what) {
  const qm::GlyphMetrics& m = g.Metrics;
  EXPECT_GE(m.OriginX, 0) << what;
  EXPECT_LE(m.OriginX + static_cast<int>(m.BlackBoxX), m.CellIncX) << what;
  EXPECT_GE(tm.Ascent - m.OriginY, 0) << what;
  EXPECT_LE(tm.Ascent - m.OriginY + static_cast<int>(m.BlackBoxY), tm.Height) << what;
}

TEST(FreeTypeGlyphs, HiraganaAndLatinAt24) {
  REQUIRE_FONT(qm::FontFace::Gothic);
  std::unique_ptr<qm::Font> font = qm::CreateFont({qm::FontFace::Gothic, 24, 500});
  ASSERT_TRUE(font);
  qm::TextMetrics tm = font->GetTextMetrics();
  EXPECT_EQ(tm.Height, 24);
  EXPECT_EQ(tm.Ascent + tm.Descent, 24);
  EXPECT_GT(tm.Ascent, 16);

  qm::GlyphOutline a;
  ASSERT_TRUE(font->GetGlyphOutline(0x82A0, a));
  // A cell of 24 spans the win ascent and descent, 2203 units: an em of 22.3.
  EXPECT_EQ(a.Metrics.CellIncX, 22);
  // Rows are padded to a multiple of four bytes, so a reader must step by Pitch and not by
  // BlackBoxX: a box 21 wide has rows of at least 24 bytes.
  EXPECT_EQ(a.Pitch % 4, 0u);
  EXPECT_GE(a.Pitch, a.Metrics.BlackBoxX);
  ASSERT_EQ(a.Bits.size(), size_t{a.Pitch} * a.Metrics.BlackBoxY);
  EXPECT_GT(a.Metrics.BlackBoxX, 12u);
  EXPECT_GT(a.Metrics.BlackBoxY, 12u);
  // Coverage runs from 0 to 16, not to 255. The next check asks that 16 is really reached, so a
  // rasteriser with too small a scale fails as well.
  EXPECT_LE(*std::max_element(a.Bits.begin(), a.Bits.end()), 16);
  EXPECT_EQ(*std::max_element(a.Bits.begin(), a.Bits.end()), 16) << "some texel fully covered";
  for (uint32_t r = 0; r < a.Metrics.BlackBoxY; ++r)
    for (uint32_t c = a.Metrics.BlackBoxX; c < a.Pitch; ++c)
      EXPECT_EQ(a.Bits[r * a.Pitch + c], 0) << "padding";
  ExpectInsideCell(a, tm, "あ");

  qm::GlyphOutline latin;
  ASSERT_TRUE(font->GetGlyphOutline('A', latin));
  // A single-byte character advances half an em: 22.3 / 2 rounds to 11.
  EXPECT_EQ(latin.Metrics.CellIncX, 11);
  ExpectInsideCell(latin, tm, "A");
}

TEST(FreeTypeGlyphs, BlanksAndFaces) {
  REQUIRE_FONT(qm::FontFace::Gothic);
  REQUIRE_FONT(qm::FontFace::Mincho);
  std::unique_ptr<qm::Font> font = qm::CreateFont({qm::FontFace::Gothic, 24, 500});
  ASSERT_TRUE(font);
  // A blank is a success with no bits, for the two spaces and for codes without a character alike.
  // The advance then follows the size of the code: 0x82 fits in one byte and takes 11, 0x8200 does
  // not and takes 22.
  struct Case {
    unsigned code;
    int advance;
  } blanks[] = {{' ', 11}, {0x8140, 22}, {0x82, 11}, {0x8200, 22}, {0xFFFF, 22}};
  for (const Case& c : blanks) {
    qm::GlyphOutline g;
    ASSERT_TRUE(font->GetGlyphOutline(c.code, g)) << std::hex << c.code;
    EXPECT_TRUE(g.Bits.empty()) << std::hex << c.code;
    EXPECT_EQ(g.Metrics.CellIncX, c.advance) << std::hex << c.code;
  }
  std::unique_ptr<qm::Font> mincho = qm::CreateFont({qm::FontFace::Mincho, 32, 500});
  ASSERT_TRUE(mincho);
  qm::GlyphOutline g;
  ASSERT_TRUE(mincho->GetGlyphOutline(0x88EA, g));  // 一
  EXPECT_EQ(g.Metrics.CellIncX, 29) << "an em of 32 x 2048 / 2257";
  EXPECT_EQ(mincho->GetTextMetrics().Height, 32);
}

// The first expectation holds only while no game font has been added in this process, so this test
// has to run before the ones below that add one.
TEST(FreeTypeGlyphs, TheGameFace) {
  REQUIRE_FONT(qm::FontFace::Mincho);
  qm::LogCapture log;
  EXPECT_EQ(qm::FontFilePath(qm::FontFace::Game), qm::FontFilePath(qm::FontFace::Gothic))
      << "gothic until the game adds its font";
  char name[] = "/tmp/qm-font-XXXXXX";
  // mkstemp writes the final name over the X's, so the template must be a writable array.
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "not a font", 10), 10);
  close(fd);
  // Two different failures: a file that opens but holds no font, and a path that does not exist.
  // The second must also be named in the log.
  EXPECT_FALSE(qm::AddGameFontFile(name));
  EXPECT_FALSE(qm::AddGameFontFile("/no/such/font.ttf"));
  EXPECT_NE(log.Text().find("/no/such/font.ttf"), std::string::npos);
  unlink(name);
  std::string mincho = qm::FontFilePath(qm::FontFace::Mincho);
  EXPECT_TRUE(qm::AddGameFontFile(mincho));
  EXPECT_EQ(qm::FontFilePath(qm::FontFace::Game), mincho);
  EXPECT_TRUE(qm::CreateFont({qm::FontFace::Game, 16, 500}));
}

// A copy of the gothic face with its OS/2 cell (win ascent, win descent) and, unless 0,
// its units per em changed.
std::string PatchedGothic(uint16_t winAscent, uint16_t winDescent, uint16_t unitsPerEm) {
  std::ifstream in(qm::FontFilePath(qm::FontFace::Gothic), std::ios::binary);
  std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Font files are big-endian whatever the machine is. The at() calls throw on a file cut short
  // instead of reading past its end.
  auto word = [&font](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(font.at(at))) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(font.at(at + 1))) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(font.at(at + 2))) << 8 |
           static_cast<unsigned char>(font.at(at + 3));
  };
  auto put16 = [&font](size_t at, uint16_t v) {
    font.at(at) = static_cast<char>(v >> 8);
    font.at(at + 1) = static_cast<char>(v & 0xFF);
  };
  // The table count is the 16-bit number at byte 4; the shift drops the two bytes read after it.
  const uint32_t tables = word(4) >> 16;
  for (uint32_t t = 0; t < tables; ++t) {
    // The table directory starts at byte 12 with 16 bytes per record: tag, checksum, offset,
    // length. For t = 2 the record is at 44 and the table's offset at 52.
    const size_t record = 12 + 16 * t;
    const size_t table = word(record + 8);
    // The win ascent and descent lie at bytes 74 and 76 of OS/2, the units per em at byte 18 of
    // head. Each patch overwrites two bytes in place, so no table moves and the directory's
    // offsets stay valid.
    if (font.compare(record, 4, "OS/2") == 0) {
      put16(table + 74, winAscent);
      put16(table + 76, winDescent);
    }
    if (font.compare(record, 4, "head") == 0 && unitsPerEm != 0) put16(table + 18, unitsPerEm);
  }
  char name[] = "/tmp/qm-font-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  const bool written = write(fd, font.data(), font.size()) == static_cast<ssize_t>(font.size());
  close(fd);
  // An empty string reports failure. Otherwise the file belongs to the caller, who unlinks it.
  return written ? name : "";
}

TEST(FreeTypeGlyphs, ACellSmallerThanTheEmSizesByTheEm) {
  REQUIRE_FONT(qm::FontFace::Gothic);
  const std::string path = PatchedGothic(1, 0, 0);  // a cell of one unit: four bytes
  ASSERT_FALSE(path.empty());
  qm::LogCapture log;
  ASSERT_TRUE(qm::AddGameFontFile(path));
  // Scaled by a cell of one unit, a height of 24 would give an em 24 times the font's units per
  // em, tens of thousands of pixels. The limits below hold only if the em itself is fitted to the
  // height. Two heights are used so that the log check after the loop covers more than one font.
  for (int height : {16, 24}) {
    std::unique_ptr<qm::Font> font = qm::CreateFont({qm::FontFace::Game, height, 500});
    ASSERT_TRUE(font);
    const qm::TextMetrics m = font->GetTextMetrics();
    EXPECT_EQ(m.Height, height);
    EXPECT_GE(m.InternalLeading, 0) << "the em fits in the cell";
    EXPECT_LE(m.MaxCharWidth, 2 * height);
    qm::GlyphOutline g;
    ASSERT_TRUE(font->GetGlyphOutline(0x88EA, g));  // 一
    EXPECT_LE(g.Metrics.CellIncX, height);
    EXPECT_LE(g.Metrics.BlackBoxX, static_cast<uint32_t>(height));
    EXPECT_LE(g.Bits.size(), static_cast<size_t>(4 * height * height));
  }
  const std::string text = log.Text();
  const size_t first = text.find("has a cell of 1 units");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("has a cell of", first + 1), std::string::npos) << "said once: " << text;
  unlink(path.c_str());
}

// An em of 16 units under glyphs drawn in thousands of units: each glyph is about a
// hundred times the text height. Rendered, one glyph at a height of 96 takes more than
// a hundred megabytes; each is left blank with its advance, and the font is named once.
TEST(FreeTypeGlyphs, AGlyphOfManyCellsIsLeftBlank) {
  REQUIRE_FONT(qm::FontFace::Gothic);
  // The cell of 12 + 4 units equals the em of 16, so the sizing by the em tested above does not
  // step in; only the size of the glyphs is out of range.
  const std::string path = PatchedGothic(12, 4, 16);
  ASSERT_FALSE(path.empty());
  qm::LogCapture log;
  ASSERT_TRUE(qm::AddGameFontFile(path));
  for (int height : {16, 96}) {
    std::unique_ptr<qm::Font> font = qm::CreateFont({qm::FontFace::Game, height, 500});
    ASSERT_TRUE(font);
    for (unsigned code : {0x41u, 0x88EAu}) {  // A, 一
      qm::GlyphOutline g;
      ASSERT_TRUE(font->GetGlyphOutline(code, g));
      EXPECT_TRUE(g.Bits.empty()) << code;
      EXPECT_LE(g.Metrics.BlackBoxX, static_cast<uint32_t>(4 * height));
      // With em and cell equal, a full-width advance is the whole height and a half-width one half
      // of it: 96 and 48 at a height of 96.
      EXPECT_EQ(g.Metrics.CellIncX, code > 0xFF ? height : height / 2) << code;
    }
  }
  const std::string text = log.Text();
  // The message carries the height at which it was first given, 16, so the order of the heights in
  // the loop matters.
  const size_t first = text.find("over 4 cells of 16 pixels; they are left blank");
  EXPECT_NE(first, std::string::npos) << text;
  // If the message were missing, npos + 1 would wrap to 0 and this search would still find
  // nothing; the check before it is the one that demands the message.
  EXPECT_EQ(text.find("has glyphs (", text.find("has glyphs (") + 1), std::string::npos) << text;
  unlink(path.c_str());
}

}  // namespace
