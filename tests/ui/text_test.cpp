// Text layout into glyph sprites: positions, mark-up, fades, centring and release.
#include "ui/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/font_tex.h"
#include "platform/log.h"
#include "text_fixture.h"

namespace {

using ::testing::HasSubstr;
using text_test::Alpha;
using text_test::CountKind;
using text_test::Keys;
using text_test::Tasks;
using text_test::TextTest;

struct SGlyphAt {
  float x, y, w;
};

TEST_F(TextTest, LayoutPlacesEveryUnit) {
  struct Case {
    const char* text;
    int x, y, size, spacing;
    std::vector<SGlyphAt> glyphs;
    int lines, length, width;
  } cases[] = {
      {"第一章@n～偽りの底～",
       0,
       0,
       64,
       0,
       {{0, 0, 64},
        {64, 0, 64},
        {128, 0, 64},
        {0, 64, 64},
        {64, 64, 64},
        {128, 64, 64},
        {192, 64, 64},
        {256, 64, 64},
        {320, 64, 64}},
       2,
       18,
       384},
      {"S_T_A_G_E_",
       0,
       0,
       24,
       0,
       {{0, 0, 12}, {12, 0, 12}, {24, 0, 12}, {36, 0, 12}, {48, 0, 12}},
       1,
       10,
       60},
      {"A_あB_", 10, 20, 20, 0, {{10, 20, 10}, {20, 20, 20}, {40, 20, 10}}, 1, 6, 40},
      // ダ and ＼ end in the byte of "_", which marks half width only as a byte of its own.
      {"ダ＼A_", 0, 0, 20, 0, {{0, 0, 20}, {20, 0, 20}, {40, 0, 10}}, 1, 6, 50},
      {"あ@n", 0, 0, 20, 0, {{0, 0, 20}}, 2, 2, 20},
      {"@n@c", 5, 5, 20, 0, {}, 2, 0, 0},
      // "@" before anything but "n" or "c" is a character of its own.
      {"あ@xい", 0, 0, 20, 0, {{0, 0, 20}, {20, 0, 20}, {40, 0, 20}}, 1, 6, 60},
      // A last byte alone is a unit with the full advance, and a glyph of the text.
      {"あいA", 0, 0, 20, 0, {{0, 0, 20}, {20, 0, 20}, {40, 0, 20}}, 1, 5, 60},
      {"ああ@nい", 8, 0, 20, 5, {{8, 0, 20}, {28, 0, 20}, {8, 25, 20}}, 2, 6, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* text = new CText();
    text->Setup(c.x, c.y, c.size, c.text, 1, 9, 0, c.spacing);
    EXPECT_EQ(text->LineCount, c.lines);
    EXPECT_EQ(text->TextLength, c.length);
    EXPECT_EQ(text->Width, c.width);
    ASSERT_EQ(text->GlyphCount(), static_cast<int>(c.glyphs.size()));
    EXPECT_EQ(text->Glyphs[c.glyphs.size()], nullptr);
    EXPECT_EQ(text->Kind, kKindGlyph);
    for (size_t k = 0; k < c.glyphs.size(); ++k) {
      const CEachText* g = text->Glyphs[k];
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->Pos.x, c.glyphs[k].x) << k;
      EXPECT_EQ(g->Pos.y, c.glyphs[k].y) << k;
      EXPECT_EQ(g->DrawPos.x, c.glyphs[k].x) << k;
      EXPECT_EQ(g->Size.x, c.glyphs[k].w) << k;
      EXPECT_EQ(g->Size.y, static_cast<float>(c.size)) << k;
      EXPECT_EQ(g->Layer, 9);
      EXPECT_EQ(g->Kind, kKindGlyph);
      EXPECT_EQ(g->TextGroup, text->TextGroup);
      EXPECT_EQ(g->Style, 1);
    }
    text->Release();
  }
}

TEST_F(TextTest, HighlightTogglesTheColourOfTheGlyphsBetween) {
  auto* text = new CText(0, 0, 20, "あ@cいう@cえ", 0, 1, 0);
  ASSERT_EQ(text->GlyphCount(), 4);
  const uint32_t want[] = {kOpaqueWhite, kTextHighlightColor, kTextHighlightColor, kOpaqueWhite};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(text->Glyphs[k]->Color.ToARGB(), want[k]) << k;
    EXPECT_EQ(text->Glyphs[k]->VertexColor[3].ToARGB(), want[k]) << k;
  }
}

TEST_F(TextTest, GlyphsAreMadeFromTheUnitsOwnBytesInTheCache) {
  h.glyphs.NoFont = false;
  h.glyphs.Metrics.Height = 20;
  // A lead byte at the very end pairs with nothing past the text.
  const std::string source = std::string("あS_@x") + "\x82";
  auto* text = new CText(0, 0, 20, source, 0, 1, 2);
  EXPECT_THAT(h.glyphs.Codes, ::testing::ElementsAre(0x82A0u, 'S', '@', 0x8200u));
  ASSERT_EQ(h.glyphs.Requests.size(), 4u);
  EXPECT_EQ(h.glyphs.Requests[0].Face, qm::FontFace::Game);
  EXPECT_EQ(h.glyphs.Requests[0].Height, 20) << "a half-width glyph is made at the full size";
  ASSERT_EQ(g_game->FontTexGroups.count(text->TextGroup), 1u);
  EXPECT_EQ(g_game->FontTexGroups[text->TextGroup].size(), 4u);
  EXPECT_EQ(g_game->FontTexGroups[text->TextGroup][1], text->Glyphs[1]->FontTex);

  // The system face stands in for the game's own when the settings ask for it.
  g_game->UseSystemFont = 1;
  h.glyphs.Requests.clear();
  new CText(0, 0, 20, "あ", 0, 1, 1);
  new CText(0, 0, 20, "あ", 0, 1, 2);
  ASSERT_EQ(h.glyphs.Requests.size(), 2u);
  EXPECT_EQ(h.glyphs.Requests[0].Face, qm::FontFace::Mincho);
  EXPECT_EQ(h.glyphs.Requests[1].Face, qm::FontFace::Gothic);
}

TEST_F(TextTest, GroupIdsFollowOneCounter) {
  const uint16_t next = PeekTextGroup();
  auto* a = new CText(0, 0, 20, "あ", 0, 1, 0);
  auto* b = new CText(0, 0, 20, "い", 0, 1, 0);
  EXPECT_EQ(a->TextGroup, next);
  EXPECT_EQ(b->TextGroup, static_cast<uint16_t>(next + 1));
  EXPECT_EQ(PeekTextGroup(), static_cast<uint16_t>(next + 2));
}

TEST_F(TextTest, GroupIdsStillHeldAreSkippedWhenTheCounterComesRound) {
  auto* kept = new CText(0, 0, 20, "あい", 0, 1, 0);
  // A text whose object ended with its fade-out: its glyph and texture live on.
  auto* faded = new CText(0, 30, 20, "う", 0, 1, 0);
  CEachText* orphan = faded->Glyphs[0];
  const uint16_t fadedGroup = faded->TextGroup;
  delete faded;
  // Round the whole 16-bit range, past both ids.
  for (int i = 0; i < 0x10000; ++i) (new CText(0, 0, 20, "", 0, 1, 0))->Release();
  std::vector<CText*> fresh;
  for (int i = 0; i < 3; ++i) {
    fresh.push_back(new CText(0, 60, 20, "え", 0, 1, 0));
    EXPECT_NE(fresh.back()->TextGroup, kept->TextGroup);
    EXPECT_NE(fresh.back()->TextGroup, fadedGroup);
  }
  for (CText* text : fresh) text->Release();
  std::vector<CMover*> left = Tasks();
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left[0], kept);
  EXPECT_EQ(left[1], kept->Glyphs[0]);
  EXPECT_EQ(left[3], orphan);
  EXPECT_EQ(g_game->FontTexGroups.at(kept->TextGroup).size(), 2u);
  EXPECT_EQ(g_game->FontTexGroups.at(fadedGroup).front(), orphan->FontTex);
}

TEST_F(TextTest, AnOverlongTextStopsAtEightyGlyphs) {
  std::string source;
  for (int i = 0; i < 100; ++i) source += "あ";
  qm::LogCapture log;
  auto* text = new CText(0, 0, 4, source, 0, 1, 0);
  EXPECT_EQ(text->GlyphCount(), kTextMaxGlyphs);
  EXPECT_NE(text->Glyphs[kTextMaxGlyphs - 1], nullptr);
  EXPECT_EQ(text->Width, 4 * kTextMaxGlyphs);
  EXPECT_EQ(CountKind(kKindGlyph), kTextMaxGlyphs + 1);
  EXPECT_THAT(log.Text(), HasSubstr("more than 80 characters"));
}

TEST_F(TextTest, CentringPutsEachLineAroundTheMiddle) {
  struct Case {
    const char* text;
    int x, size;
    std::vector<float> firstX;  // of each line
  } cases[] = {
      {"あ", 0, 24, {320}},
      // Four glyphs 24 wide: W = 5 * (72 / 4) = 90, so the line starts at 320 - 45.
      {"あいうえ", 0, 24, {275}},
      {"あ@nあいうえ", 0, 24, {320, 275}},
      // Laid out from x 100: W = 3 * (124 / 2) = 186, offset 320 - (93 + 100), so the line
      // ends up about half of x further left than centred.
      {"あい", 100, 24, {227}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* text = new CText(c.x, 0, c.size, c.text, 0, 1, 0);
    text->CenterLines(0);
    std::vector<float> starts;
    for (int k = 0; k < text->GlyphCount(); ++k) {
      if (k == 0 || text->Glyphs[k]->Pos.y != text->Glyphs[k - 1]->Pos.y)
        starts.push_back(text->Glyphs[k]->Pos.x);
      if (k > 0 && text->Glyphs[k]->Pos.y == text->Glyphs[k - 1]->Pos.y) {
        EXPECT_EQ(text->Glyphs[k]->Pos.x - text->Glyphs[k - 1]->Pos.x, c.size) << "spacing kept";
      }
    }
    EXPECT_EQ(starts, c.firstX);
    text->Release();
  }

  // An x near the end of the int range, as a table may give it, centres in 64 bits.
  // Both glyphs stand at the float 2e9, so W = 3 * (2e9 / 2) and the line starts at
  // 320 - (W / 2 + 2e9) + 2e9.
  auto* far = new CText(2000000000, 0, 24, "あい", 0, 1, 0);
  far->CenterLines(0);
  EXPECT_FLOAT_EQ(far->Glyphs[0]->Pos.x, 320.0f - 1.5e9f);
  far->Release();

  auto* wide = new CText(0, 0, 24, "あいう", 0, 1, 0);
  wide->Recenter();
  EXPECT_EQ(wide->Glyphs[0]->Pos.x, -36.0f);
  EXPECT_EQ(wide->Glyphs[2]->Pos.x, 12.0f);
}

TEST_F(TextTest, GlyphFadeInClimbsInEqualSteps) {
  struct Case {
    int frames;
    std::vector<int> alphas;  // after each update
  } cases[] = {
      {2, {127, 254, 254, 254}},
      {1, {255, 255}},
      {300, {0, 0, 0}},
      {0, {255, 255}},  // no fade: left as made
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    CEachText* glyph = new CEachText(0, 0, 20, 20, 1, "あ", 0, 7);
    glyph->SetFadeIn(c.frames);
    for (size_t i = 0; i < c.alphas.size(); ++i) {
      EXPECT_TRUE(glyph->Update(Keys()));
      EXPECT_EQ(Alpha(glyph), c.alphas[i]) << i;
    }
    delete glyph;
  }
  // Sixty ticks climb by 4 and end at 252; the glyph's colour is kept.
  CEachText* glyph = new CEachText(0, 0, 20, 20, 1, "あ", 0, 7);
  glyph->SetColor(SColor(kTextHighlightColor));
  glyph->SetFadeIn(60);
  for (int i = 0; i < 100; ++i) glyph->Update(Keys());
  EXPECT_EQ(glyph->Color.ToARGB(), 0x00FF4040u | 252u << 24);
  EXPECT_EQ(glyph->VertexColor[1].ToARGB(), glyph->Color.ToARGB());
  g_game->ReleaseAllFontTex();
  delete glyph;
}

TEST_F(TextTest, FadeOutEndsTheTextButLeavesItsGlyphs) {
  auto* text = new CText(0, 0, 20, "あい", 0, 1, 0);
  CEachText* first = text->Glyphs[0];
  text->SetFadeOut(2);
  UpdateAll(Keys());
  EXPECT_EQ(Alpha(first), 128);
  UpdateAll(Keys());
  EXPECT_EQ(Alpha(first), 1);
  UpdateAll(Keys());
  // The walk removed the text object; its two glyphs stand at their last alpha.
  ASSERT_EQ(CountKind(kKindGlyph), 2);
  EXPECT_EQ(Tasks()[0], first);
  EXPECT_EQ(Alpha(first), 1);

  // With a step of 0 the fade never ends.
  auto* slow = new CText(0, 0, 20, "あ", 0, 1, 0);
  slow->SetFadeOut(300);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(slow->Update(Keys()));
  EXPECT_EQ(Alpha(slow->Glyphs[0]), 255);
}

TEST_F(TextTest, ReleaseTakesItsOwnGroupOnly) {
  auto* keep = new CText(0, 0, 20, "あい", 0, 1, 0);
  auto* gone = new CText(0, 30, 20, "うえお", 0, 1, 0);
  // A glyph given another kind goes too: it must not outlive its texture.
  gone->SetGlyphKind(kKindScreen);
  const uint16_t goneGroup = gone->TextGroup;
  gone->Release();
  EXPECT_EQ(g_game->FontTexGroups.count(goneGroup), 0u);
  ASSERT_EQ(g_game->FontTexGroups.count(keep->TextGroup), 1u);
  std::vector<CMover*> left = Tasks();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0], keep);
  EXPECT_EQ(left[1], keep->Glyphs[0]);
  EXPECT_EQ(left[2], keep->Glyphs[1]);
  keep->Release();
  EXPECT_TRUE(Tasks().empty());
  EXPECT_TRUE(g_game->FontTexGroups.empty());
}

TEST_F(TextTest, WholeTextOperationsReachEveryGlyph) {
  auto* text = new CText(10, 10, 20, "あい", 0, 1, 0);
  text->MoveBy(5, -2);
  EXPECT_EQ(text->Pos.x, 10.0f);
  EXPECT_EQ(text->Glyphs[1]->Pos.x, 35.0f);
  EXPECT_EQ(text->Glyphs[1]->DrawPos.y, 8.0f);
  text->SetColor(0xFF102030);
  EXPECT_EQ(text->Color.ToARGB(), 0xFF102030u);
  EXPECT_EQ(text->Glyphs[0]->VertexColor[2].ToARGB(), 0xFF102030u);
  text->SetAlpha(64);
  EXPECT_EQ(text->Glyphs[1]->Color.ToARGB(), 0x40102030u);
  EXPECT_EQ(text->Color.ToARGB(), 0xFF102030u) << "the text object keeps its own alpha";
  text->SetScroll(0);
  EXPECT_EQ(text->Scroll, 0);
  EXPECT_EQ(text->Glyphs[0]->Scroll, 0);
}

TEST_F(TextTest, AFullPoolLeavesGlyphSlotsEmpty) {
  std::vector<CMover*> filler;
  while (g_game->Tasks->GetNumFreeTask() > 3) filler.push_back(new CMover());
  auto* text = new CText(0, 0, 20, "あいうえ", 0, 1, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->Glyphs[1], nullptr);
  EXPECT_EQ(text->Glyphs[2], nullptr);
  EXPECT_EQ(text->Glyphs[3], nullptr);
  EXPECT_EQ(text->GlyphCount(), 4);
  EXPECT_EQ(text->Width, 80) << "the pen goes on past a glyph the pool could not hold";
  text->CenterLines(0);  // an empty slot ends the text
  EXPECT_EQ(text->Glyphs[0]->Pos.x, 320 - (3 * (20 / 2) / 2));
  text->SetAlpha(0);
  text->MoveBy(1, 1);
  text->Release();
  EXPECT_EQ(g_game->Tasks->GetNumFreeTask(), 3);
  for (CMover* m : filler) delete m;
}

TEST_F(TextTest, AGlyphTooLargeToDrawMakesNoTexture) {
  qm::LogCapture log;
  auto* glyph = new CEachText(0, 0, 5000, 5000, 1, "あ", 0, 3);
  EXPECT_EQ(glyph->FontTex, nullptr);
  EXPECT_EQ(g_game->FontTexGroups.count(3), 0u);
  EXPECT_THAT(log.Text(), HasSubstr("glyph of size 5000"));
  glyph->Draw();  // draws nothing
}

}  // namespace
