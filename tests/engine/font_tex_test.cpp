/*
 * Checks the path from a character's bytes to a drawn glyph: bytes become a code, the code an
 * outline of grey levels, the outline white texels whose alpha holds the coverage, and those a
 * texture drawn as a tinted quad. The first tests take the free functions one at a time with
 * hand-made outlines. The fixture tests then build CFontTex objects on a fake device, and use the
 * same free functions to work out what the textures must hold. Tests that need real fonts are
 * skipped when a font file is missing, but fail instead where the environment variable CI is
 * "true".
 */
#include "engine/font_tex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fake_gfx.h"

namespace {

// A first byte of 0x81 to 0x9F or 0xE0 to 0xFC takes the next byte as its low half, even an ASCII
// one: E0 40 gives 0xE040. Other bytes stand alone, so the filler in "A_" is ignored. A lead byte
// at the end of the string pairs with the terminator, so "\x81" gives 0x8100. The kanji case holds
// only if literals are compiled to Shift-JIS; its UTF-8 bytes would give another code.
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

// The levels run from 0 to 16, and a level above 0 becomes level * 16 - 1: 8 gives 127 and 16
// gives 255. Zero must not go through that formula, which would give -1, and levels past 16 stay
// at 255 instead of wrapping round in a byte.
TEST(FontTex, LevelsToAlpha) {
  const uint8_t levels[] = {0, 1, 2, 8, 15, 16, 17, 255};
  const uint8_t alphas[] = {0, 15, 31, 127, 239, 255, 255, 255};
  for (size_t i = 0; i < std::size(levels); ++i)
    EXPECT_EQ(GlyphAlpha(levels[i]), alphas[i]) << int(levels[i]);
}

// Kinds other than 0, 1 and 2, negative ones included, fall back to the gothic file, so an unknown
// kind still gets a usable font.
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
  // The two names look alike and lead to the same font file, so only a comparison of their bytes
  // tells them apart.
  EXPECT_STRNE(MakeFontRecord(0, 8).FaceName.c_str(), MakeFontRecord(3, 8).FaceName.c_str())
      << "kind 0 writes MS half-width, the fallback full-width";
}

// A 4 × 3 box of level 16 with one padding byte a row, placed by its origin.
qm::GlyphOutline Box(int originX, int originY) {
  // The black box is 3 wide while each row has 4 bytes. Levels 16, 8 and 1 become alpha 255, 127
  // and 15, which are '#', '+' and '.' in the pictures below; the fourth byte becomes 'o'.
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

// The box's top row lands at ascent - originY and its left column at originX. In the third case
// that is row 3 - 1 = 2 and column 2, so a 4 by 4 cell keeps just the two left columns of the
// first two rows.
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
    // The buffer is 6 texels a row for a cell 4 wide, and starts with a junk value, so a texel
    // that WriteGlyphTexels leaves alone shows up as a mismatch.
    std::vector<uint32_t> texels(6 * 4, 0xDEADBEEF);
    WriteGlyphTexels(Box(c.originX, c.originY), c.ascent, texels.data(), 6, 4, 4);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        // Columns 4 and 5 lie past the cell but inside the row pitch; they must be cleared too.
        char want = x < 4 ? c.rows[y][x] : ' ';
        // 'o' and ' ' are both invisible but differ in value: a bitmap byte of level 0 is written
        // as white with alpha 0, while a texel that no bitmap byte reaches is 0.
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
  // What is left is the whole first row and the first byte of the second, so texel 4 is still
  // opaque and texel 5, whose byte is gone, must be clear.
  g.Bits.resize(5);  // fewer bytes than the box claims
  std::vector<uint32_t> texels(16, 1);
  WriteGlyphTexels(g, 3, texels.data(), 4, 4, 4);
  EXPECT_EQ(texels[0], 0xFFFFFFFFu);
  EXPECT_EQ(texels[4], 0xFFFFFFFFu);
  EXPECT_EQ(texels[5], 0u);
  g.Bits.clear();
  // The buffer still holds the texels of the call before, so this also shows that the function
  // clears the texture itself, even with no bitmap to copy.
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
  ASSERT_EQ(w, 22);
  // The vector starts at zero and has no padding: its pitch equals the cell width.
  std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
  WriteGlyphTexels(g, tm.Ascent, texels.data(), w, w, h);
  int opaque = 0, covered = 0;
  for (uint32_t t : texels) {
    // Colour is white wherever a bitmap byte was written, so coverage lives in the alpha alone and
    // the vertex colour can tint the glyph.
    EXPECT_TRUE(t == 0 || (t & 0x00FFFFFF) == 0x00FFFFFF);
    covered += (t >> 24) != 0;
    opaque += (t >> 24) == 255;
  }
  EXPECT_GT(covered, 60);
  EXPECT_GT(opaque, 20);
  // An upper bound catches a cell filled solid, which would pass the two lower bounds.
  EXPECT_LT(covered, w * h / 2);
}

}  // namespace

namespace {

// Gives each test its own fake device. Glyphs are locals of the test bodies, so they are gone
// before TearDown releases the device they were made on.
class FontTexDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    params.backBufferWidth = 640;
    params.backBufferHeight = 480;
    ASSERT_TRUE(system.CreateDevice(0, qm::DeviceType::Hal, qm::VertexProcessing::Mixed, nullptr,
                                    params, &device));
  }
  void TearDown() override { qm::SafeRelease(device); }

  // Returns level 0 without row padding and sets w and h to the texture's size. The glyph must
  // have a texture.
  std::vector<uint32_t> Texels(const CFontTex& glyph, int& w, int& h) {
    qm::SurfaceDesc desc;
    glyph.GetTexture()->GetLevelDesc(0, desc);
    w = desc.width;
    h = desc.height;
    qm::LockedRect locked;
    EXPECT_TRUE(glyph.GetTexture()->LockRect(0, &locked, qm::kLockReadOnly));
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y) {
      // The pitch counts bytes and may exceed the row's texels, so the step is taken on a char
      // pointer before the cast.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(
          static_cast<const char*>(locked.bits) + y * locked.pitch);
      out.insert(out.end(), row, row + w);
    }
    glyph.GetTexture()->UnlockRect(0);
    return out;
  }

  qm::FakeGraphicsSystem system;
  qm::PresentParameters params;
  qm::Device* device = nullptr;
};

TEST_F(FontTexDevice, RealGlyphsFillManagedTexturesOfTheirCell) {
  if (access(qm::FontFilePath(qm::FontFace::Gothic).c_str(), R_OK) != 0) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) FAIL() << "the gothic font is missing";
    GTEST_SKIP() << "the gothic font is missing";
  }
  CFontTex a(device, 24, "あ", 0);
  CFontTex latin(device, 24, "A_", 0);
  CFontTex space(device, 24, " _", 0);
  for (const CFontTex* g : {&a, &latin, &space}) {
    ASSERT_NE(g->GetTexture(), nullptr);
    EXPECT_EQ(g->GetTexture()->GetPool(), qm::Pool::Managed);
    // GetWidth gives the size asked for, not the advance: the texture of the first glyph is 22
    // wide, as checked below.
    EXPECT_EQ(g->GetWidth(), 24);
    EXPECT_EQ(g->GetImageHeight(), 24);
    EXPECT_EQ(g->GetSize(), 24);
    EXPECT_EQ(g->GetTextMetrics().Height, 24);
  }
  int w, h;
  std::vector<uint32_t> texels = Texels(a, w, h);
  EXPECT_EQ(w, 22) << "the glyph's advance, from an em of 22.3";
  EXPECT_EQ(h, 24);
  int covered = 0;
  for (uint32_t t : texels) covered += (t >> 24) != 0;
  EXPECT_GT(covered, 60);
  Texels(latin, w, h);
  EXPECT_EQ(w, 11);
  // A blank glyph still gets a texture as wide as its advance; only its alpha is zero.
  for (uint32_t t : Texels(space, w, h)) EXPECT_EQ(t >> 24, 0u);
  EXPECT_EQ(w, 11);

  // Glyphs on screen hold up no reset.
  EXPECT_EQ(device->BlockingReferenceCount(), 0u);
  qm::PresentParameters again = params;
  EXPECT_TRUE(device->Reset(again));
  EXPECT_NE(a.GetTexture(), nullptr);
}

// Compares each CFontTex with texels worked out from a font opened just for that character. The
// loops switch size and face between glyphs, and the second round returns to all of them, so a
// size or face left over from another request would change the texels or metrics.
TEST_F(FontTexDevice, GlyphsFromTheSharedFontAreThoseOfAFontOfTheirOwn) {
  if (access(qm::FontFilePath(qm::FontFace::Gothic).c_str(), R_OK) != 0) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) FAIL() << "the gothic font is missing";
    GTEST_SKIP() << "the gothic font is missing";
  }
  // Sizes and faces in turn, so the shared fonts take turns on their faces too.
  const char* const characters[] = {"あ", "A_", "g_", "偽", "？", " _", "ﾊ_"};
  for (int round = 0; round < 2; ++round) {
    for (int kind : {0, 1}) {
      for (int size : {16, 24, 64}) {
        const SFontRecord record = MakeFontRecord(kind, size);
        for (const char* c : characters) {
          CFontTex shared(device, size, c, kind);
          std::unique_ptr<qm::Font> own =
              qm::CreateFont({record.Face, record.Height, record.Weight});
          ASSERT_TRUE(own);
          qm::GlyphOutline g;
          ASSERT_TRUE(own->GetGlyphOutline(GlyphCode(c), g));
          const qm::TextMetrics tm = own->GetTextMetrics();
          const int w = g.Metrics.CellIncX, h = tm.Height;
          std::vector<uint32_t> want(static_cast<size_t>(w) * h);
          // Passing w as the pitch packs the rows tightly, the layout Texels returns, so the
          // vectors can be compared whole.
          WriteGlyphTexels(g, tm.Ascent, want.data(), w, w, h);
          int gw = 0, gh = 0;
          EXPECT_EQ(Texels(shared, gw, gh), want) << kind << " " << size << " " << c;
          EXPECT_EQ(gw, w);
          EXPECT_EQ(gh, h);
          EXPECT_EQ(shared.GetTextMetrics().Ascent, tm.Ascent);
          EXPECT_EQ(shared.GetGlyphMetrics().OriginX, g.Metrics.OriginX);
          EXPECT_EQ(shared.GetGlyphMetrics().OriginY, g.Metrics.OriginY);
        }
      }
    }
  }
  const qm::FontRequest request{qm::FontFace::Gothic, 24, 500};
  EXPECT_EQ(qm::SharedFont(request), qm::SharedFont(request));
  EXPECT_NE(qm::SharedFont(request), qm::SharedFont({qm::FontFace::Gothic, 25, 500}));
}

// Uses FakeGlyphs in place of real fonts, so it needs no font file and can make each stage of
// loading fail. The fake is declared outside the inner block and so outlives the glyphs that were
// given its address.
TEST_F(FontTexDevice, FacesAndFailures) {
  qm::FakeGlyphs fake;
  fake.Metrics.Height = 16;
  fake.Metrics.Ascent = 14;
  fake.Glyph.Metrics.CellIncX = 16;
  {
    const int kinds[] = {0, 1, 2, 3, -1};
    const qm::FontFace faces[] = {qm::FontFace::Gothic, qm::FontFace::Mincho, qm::FontFace::Game,
                                  qm::FontFace::Gothic, qm::FontFace::Gothic};
    for (int k : kinds) {
      CFontTex g(device, 16, "\x82\xA0", k, &fake);
      EXPECT_NE(g.GetTexture(), nullptr);
    }
    // Each glyph asks for its font once, in the order of kinds, which is what lets the requests be
    // matched to faces by index.
    ASSERT_EQ(fake.Requests.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(fake.Requests[i].Face, faces[i]) << kinds[i];
      EXPECT_EQ(fake.Requests[i].Height, 16);
      EXPECT_EQ(fake.Requests[i].Weight, 500);
    }
    EXPECT_EQ(fake.Codes.back(), 0x82A0u);

    fake.Fail = true;
    CFontTex failed(device, 16, "A", 0, &fake);
    EXPECT_EQ(failed.GetTexture(), nullptr) << "no glyph: no texture";
    // The size asked for is kept even when no texture could be made.
    EXPECT_EQ(failed.GetWidth(), 16);
    // Put back before NoFont is set, so that the next glyph fails for the lack of a font alone.
    fake.Fail = false;
    fake.NoFont = true;
    CFontTex noFont(device, 16, "A", 0, &fake);
    EXPECT_EQ(noFont.GetTexture(), nullptr);
    fake.NoFont = false;
    // An advance of 0 would make a texture of no width, so none is made.
    fake.Glyph.Metrics.CellIncX = 0;
    CFontTex noCell(device, 16, "A", 0, &fake);
    EXPECT_EQ(noCell.GetTexture(), nullptr);
    CFontTex noDevice(nullptr, 16, "A", 0, &fake);
    EXPECT_EQ(noDevice.GetTexture(), nullptr);

    // Drawing: modulated by the vertex colour, alpha-blended, left on.
    int draws = device->DrawCount();
    noCell.Draw({0, 0, 0xFFFFFFFF, 0, 0}, {16, 0, 0xFFFFFFFF, 1, 0}, {0, 16, 0xFFFFFFFF, 0, 1},
                {16, 16, 0xFFFFFFFF, 1, 1});
    EXPECT_EQ(device->DrawCount(), draws) << "a glyph without a texture draws nothing";
    fake.Glyph.Metrics.CellIncX = 8;
    CFontTex g(device, 16, "A", 0, &fake);
    g.Draw({0, 0, 0x80FF0000, 0, 0}, {8, 0, 0x80FF0000, 1, 0}, {0, 16, 0x80FF0000, 0, 1},
           {8, 16, 0x80FF0000, 1, 1});
    // The four corners go out as one draw call.
    EXPECT_EQ(device->DrawCount(), draws + 1);
    // The states are read after Draw has returned, so later drawing that needs other blending or
    // another texture must set its own.
    EXPECT_EQ(device->GetTexture(0), g.GetTexture());
    EXPECT_EQ(device->GetRenderState(qm::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device->GetRenderState(qm::RenderState::SrcBlend), qm::kBlendSrcAlpha);
    EXPECT_EQ(device->GetRenderState(qm::RenderState::DestBlend), qm::kBlendInvSrcAlpha);
    EXPECT_EQ(device->GetTextureStageState(0, qm::TextureStageState::ColorOp), qm::kTopModulate);
    EXPECT_EQ(device->GetTextureStageState(0, qm::TextureStageState::AlphaOp), qm::kTopModulate);
  }
}

}  // namespace

namespace {

// The font file the game adds at start-up: the one laid out in the game folder, or
// the file it is copied from.
std::string GameFontFile() {
  const std::string laidOut = std::string(QM_GAME_DIR) + "/font/PelkR04N_.TTF";
  if (access(laidOut.c_str(), R_OK) == 0) return laidOut;
  return "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
}

// The coverage a glyph's bitmap holds, in the texels' alpha.
int64_t OutlineInk(const qm::GlyphOutline& g) {
  int64_t ink = 0;
  for (uint8_t level : g.Bits) ink += GlyphAlpha(level);
  return ink;
}

// WriteGlyphTexels drops whatever falls outside the cell, so a texture's alpha sum equals the
// outline's only if no visible part was clipped. Box moved to originX -2 would keep 3 * 15 = 45 of
// its 1191.
TEST_F(FontTexDevice, EveryGlyphOfEveryFaceKeepsAllItsInk) {
  const std::string gameFont = GameFontFile();
  for (const std::string& path :
       {qm::FontFilePath(qm::FontFace::Gothic), qm::FontFilePath(qm::FontFace::Mincho), gameFont}) {
    if (access(path.c_str(), R_OK) != 0) {
      const char* ci = std::getenv("CI");
      if (ci && std::strcmp(ci, "true") == 0) FAIL() << "font missing: " << path;
      GTEST_SKIP() << "font missing: " << path;
    }
  }
  // Has to come before the loops, since kind 2 takes its face from the font file added here.
  ASSERT_TRUE(qm::AddGameFontFile(gameFont));
  // Descenders and brackets, half- and full-width.
  const std::string line = "g_j_p_q_y_Q_(_)_[_]_{_}_@_「」（）『』【】〔〕ゃ漢＿ｇｊｐｙ";
  for (int kind : {0, 1, 2}) {
    for (int size : {12, 16, 20, 24, 32, 48}) {
      // The weight of 500 is the one MakeFontRecord gives, so this font matches the one CFontTex
      // uses.
      std::unique_ptr<qm::Font> font = qm::CreateFont({MakeFontRecord(kind, size).Face, size, 500});
      ASSERT_TRUE(font);
      // Steps two bytes at a time: a full-width character fills both, and a half-width one is
      // followed by an underscore that GlyphCode ignores. Anything added to the line must keep to
      // these pairs, or later units would start in the middle of a character.
      for (size_t p = 0; p < line.size(); p += 2) {
        const char unit[3] = {line[p], line[p + 1], '\0'};
        SCOPED_TRACE("kind " + std::to_string(kind) + " size " + std::to_string(size) + " " +
                     std::string(unit));
        qm::GlyphOutline outline;
        ASSERT_TRUE(font->GetGlyphOutline(GlyphCode(unit), outline));
        // Without ink in the outline, the comparison below would pass for an empty texture.
        ASSERT_GT(OutlineInk(outline), 0);
        CFontTex glyph(device, size, unit, kind);
        ASSERT_NE(glyph.GetTexture(), nullptr);
        int w, h;
        int64_t ink = 0;
        for (uint32_t t : Texels(glyph, w, h)) ink += t >> 24;
        EXPECT_EQ(ink, OutlineInk(outline)) << "ink cut off";
      }
    }
  }
}

}  // namespace
