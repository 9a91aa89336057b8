// Conversation lines from event lines: cells, the glyph-by-glyph reveal, windows,
// and event pictures fading in.
#include "ui/chat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "text_fixture.h"
#include "ui/event_graphic.h"

namespace {

using ::testing::HasSubstr;
using text_test::Alpha;
using text_test::CountKind;
using text_test::Keys;
using text_test::Tasks;
using text_test::TextTest;

// The screen box a window's scaled sprite covers.
struct SBox {
  float left, top, right, bottom;
};
// Scaling works about the sprite's centre while DrawPos is the unscaled top left corner. A sprite
// 48 wide at 0 with scale 2 therefore covers -24 to 72.
SBox Covers(const CMover* m) {
  const float cx = m->DrawPos.x + m->Size.x / 2, cy = m->DrawPos.y + m->Size.y / 2;
  const float hx = m->Size.x * m->Scale.x / 2, hy = m->Size.y * m->Scale.y / 2;
  return {cx - hx, cy - hy, cx + hx, cy + hy};
}

// Entries 0 and 2 are the left corners and 1 and 3 the right ones, so {0, 128, 0, 128} fades out
// towards the left.
std::vector<int> CornerAlphas(const CMover* m) {
  std::vector<int> out;
  for (const SColor& c : m->VertexColor) out.push_back(static_cast<int>(c.ToARGB() >> 24));
  return out;
}

class ChatTest : public TextTest {
 protected:
  // Updates the chat and its glyphs n times; the count revealed after each.
  std::vector<int> RevealOver(CChat* chat, int n, const SKeyState& keys) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
      // This walks the whole task list, so glyph fades advance together with the chat, and so does
      // any chat still alive from earlier in the same test.
      UpdateAll(keys);
      out.push_back(chat->Revealed);
    }
    return out;
  }
};

TEST_F(ChatTest, AnEventLineGivesEveryCellItsPlace) {
  auto* chat = new CChat("あい@nう,10,20,24,8,1,5,3,2,1,-1,1,0,0;-1,0");
  EXPECT_EQ(chat->Pos.x, 10.0f);
  EXPECT_EQ(chat->Pos.y, 20.0f);
  EXPECT_EQ(chat->CharSize, 24);
  EXPECT_EQ(chat->Layer, 8);
  EXPECT_EQ(chat->Glyphs[0]->Layer, 8);
  EXPECT_EQ(chat->Glyphs[0]->Style, 1) << "any style but 0 is 1";
  EXPECT_EQ(chat->FadeIn, 5);
  EXPECT_EQ(chat->Interval, 3);
  EXPECT_EQ(chat->LineSpacing, 3);
  // The line break takes no glyph slot, so glyph 2 is the first of the second line: 20 + 24 + 3 =
  // 47.
  EXPECT_EQ(chat->Glyphs[2]->Pos.y, 20.0f + 24 + 3);
  EXPECT_EQ(chat->Modal, 1);
  EXPECT_EQ(chat->AutoAdvance, -1);
  // The counter starts at the interval itself rather than at 0, so the first glyph does not wait
  // out a full interval.
  EXPECT_EQ(chat->SinceReveal, 3);
  EXPECT_EQ(chat->Revealed, 0);
  EXPECT_EQ(chat->Finished, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Alpha(chat->Glyphs[k]), 0);
  // The box is 48 x (24 * 2 + 3), with a margin of 10 all round.
  ASSERT_NE(chat->Window, nullptr);
  const SBox box = Covers(chat->Window);
  EXPECT_FLOAT_EQ(box.left, 0);
  EXPECT_FLOAT_EQ(box.top, 10);
  EXPECT_FLOAT_EQ(box.right, 10 + 48 + 10);
  EXPECT_FLOAT_EQ(box.bottom, 20 + 51 + 10);
  EXPECT_EQ(chat->Window->Layer, kChatWindowLayer);
  EXPECT_EQ(chat->Window->Kind, kKindScreen);
  EXPECT_EQ(chat->Window->Scroll, 0);
  EXPECT_EQ(chat->Window->UV.v, 48.0f);
  EXPECT_EQ(chat->Window->Texture, GameTexture(kChatWindowTexture));

  // Centring, and an empty cell that moves every later cell forward.
  auto* centred = new CChat("あ,0,0,24,8,0,5,3,0,0,0,1,1,0;-1,0");
  // Centring measures from the first glyph's position to the last one's. With a single glyph that
  // distance is 0, so its left edge lands on the middle of the screen, 320.
  EXPECT_EQ(centred->Glyphs[0]->Pos.x, 320.0f);
  // Once the empty cell is dropped, 40 is read as x, 24 as y and 8 as the character size.
  auto* shifted = new CChat("あ,,40,24,8,0,5,3,0,0,0,1,0,0;-1,0");
  EXPECT_EQ(shifted->Pos.x, 40.0f);
  EXPECT_EQ(shifted->CharSize, 8);
}

TEST_F(ChatTest, WindowStyles) {
  struct Case {
    int style;
    std::vector<int> corners;
    int parts;
  } cases[] = {
      {0, {0, 0, 0, 0}, 0},     {1, {128, 128, 128, 128}, 0}, {2, {128, 0, 128, 0}, 0},
      {3, {0, 128, 0, 128}, 0}, {4, {0, 0, 0, 0}, 2},         {9, {128, 128, 128, 128}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    auto* window = new CChatWindow(100, 200, 50, 30, c.style);
    EXPECT_EQ(CornerAlphas(window), c.corners);
    // In style 4 the window itself is fully transparent black, and the visible band comes from its
    // two parts.
    EXPECT_EQ((window->VertexColor[0].ToARGB() & 0xFFFFFF), c.style == 4 ? 0u : 0x202020u);
    EXPECT_EQ((window->Parts[0] != nullptr) + (window->Parts[1] != nullptr), c.parts);
    // The parts are tasks of their own that deleting the window does not remove. Without this call
    // the halves from the style 4 row would stay in the task list and upset the count of 2 at the
    // end of the test.
    window->ReleaseParts();
    delete window;
  }
  // The band: a left half fading left and a right half fading right, across the screen.
  auto* band = new CChatWindow(100, 200, 50, 30, 4);
  EXPECT_EQ(CornerAlphas(band->Parts[0]), (std::vector<int>{0, 128, 0, 128}));
  EXPECT_EQ(CornerAlphas(band->Parts[1]), (std::vector<int>{128, 0, 128, 0}));
  // The edges -10, 310 and 630 are 320 apart, half a screen for each part. The bottom still
  // follows the box: 200 + 30 and the margin of 10 give 240.
  EXPECT_FLOAT_EQ(Covers(band->Parts[0]).left, -10);
  EXPECT_FLOAT_EQ(Covers(band->Parts[0]).right, 310);
  EXPECT_FLOAT_EQ(Covers(band->Parts[1]).right, 630);
  EXPECT_FLOAT_EQ(Covers(band->Parts[1]).bottom, 240);
  // Deleting the band leaves its halves.
  CChatWindow* left = band->Parts[0];
  delete band;
  EXPECT_EQ(Tasks().size(), 2u);
  EXPECT_EQ(Tasks()[0], left);
}

TEST_F(ChatTest, GlyphsAreRevealedOneEveryIntervalPlusOneTicks) {
  auto* chat = new CChat("あいう,0,0,24,8,0,1,2,0,0,0,1,0,0;-1,0");
  // The first update only counts; then one glyph every 3 ticks.
  EXPECT_EQ(RevealOver(chat, 8, Keys()), (std::vector<int>{0, 1, 1, 1, 2, 2, 2, 3}));
  EXPECT_EQ(chat->Finished, 1);
  EXPECT_EQ(Alpha(chat->Glyphs[0]), 255) << "a fade-in of 1 shows a glyph at once";
  EXPECT_EQ(Alpha(chat->Glyphs[2]), 255);

  // Button 4 down reveals one a tick from the first update on.
  auto* held = new CChat("あいう,0,0,24,8,0,1,20,0,0,0,1,0,0;-1,0");
  // The interval of 20 would allow one glyph at most in four updates, so reaching 3 shows that the
  // held button overrides it.
  EXPECT_EQ(RevealOver(held, 4, Keys({}, {KEY_Z})), (std::vector<int>{1, 2, 3, 3}));
  EXPECT_EQ(held->Finished, 1);
  const int since = held->SinceReveal;
  UpdateAll(Keys());
  EXPECT_EQ(held->SinceReveal, since + 1) << "it counts on after the last glyph";
}

TEST_F(ChatTest, AFadeInOfZeroOrPast255NeverShowsTheText) {
  // The chat makes its glyphs with alpha 0. A fade-in of 0 means no fade, which leaves them there,
  // and 300 gives a step of 255 / 300, which is 0 in integers.
  for (const char* line :
       {"あい,0,0,24,8,0,0,0,0,0,0,1,0,0;-1,0", "あい,0,0,24,8,0,300,0,0,0,0,1,0,0;-1,0"}) {
    auto* chat = new CChat(line);
    for (int i = 0; i < 10; ++i) UpdateAll(Keys());
    // Finished says that every glyph has been revealed, not that any of them can be seen.
    EXPECT_EQ(chat->Finished, 1);
    EXPECT_EQ(Alpha(chat->Glyphs[0]), 0);
    EXPECT_EQ(Alpha(chat->Glyphs[1]), 0);
    chat->Release();
  }
}

TEST_F(ChatTest, AnEmptyLineHasNoGlyphsNoWindowAndFinishesAtOnce) {
  // The full-width pair in the text cell stands for an empty text and is not laid out as two
  // glyphs.
  auto* chat = new CChat("ＮＬ,0,0,24,8,0,1,2,0,0,0,1,0,0;5,0");
  EXPECT_EQ(chat->GlyphCount(), 0);
  EXPECT_EQ(chat->Window, nullptr);
  UpdateAll(Keys());
  EXPECT_EQ(chat->Finished, 1);
}

TEST_F(ChatTest, AShortLineReadsItsMissingCellsAsZero) {
  qm::LogCapture log;
  auto* chat = new CChat("あい,5,6");
  EXPECT_THAT(log.Text(), HasSubstr("event line of 3 cells"));
  EXPECT_EQ(chat->Pos.x, 5.0f);
  // A missing cell gives 0 here, which differs from the -1 that a full line can state.
  EXPECT_EQ(chat->AutoAdvance, 0);
  chat->Release();
  auto* nothing = new CChat("");
  EXPECT_EQ(nothing->GlyphCount(), 0);
  EXPECT_EQ(nothing->Window, nullptr);
}

TEST_F(ChatTest, LinesGivenDirectlyDriftAndReleaseWithTheirWindow) {
  auto* card = new CChat(0, 240, 32, "あ@nい", 1, 9, 1, 5, 10, 180, 0);
  EXPECT_EQ(card->Window, nullptr);
  EXPECT_EQ(card->Modal, 0);
  EXPECT_EQ(card->LineSpacing, 0);
  EXPECT_EQ(card->Glyphs[1]->Pos.y, 272.0f);
  // Ten updates at -0.4 move the chat by -4, from 240 to 236, and the glyph of the second line
  // goes with it from 272 to 268.
  card->SetVel(0, -0.4f);
  for (int i = 0; i < 10; ++i) UpdateAll(Keys());
  EXPECT_FLOAT_EQ(card->Pos.y, 236.0f);
  EXPECT_FLOAT_EQ(card->Glyphs[1]->Pos.y, 268.0f);

  auto* test = new CChat(64, 64, 24, "テスト@cテスト@cテストテスト@nテストテストテストテスト", 1, 6,
                         2, 10, 5, 0);
  ASSERT_NE(test->Window, nullptr);
  // The first three glyphs come before the colour mark, which takes no slot, so index 3 is the
  // first highlighted one.
  EXPECT_EQ(test->Glyphs[3]->Color.ToARGB() & 0xFFFFFF, kTextHighlightColor & 0xFFFFFF);
  // The box holds the widest line, 12 glyphs of 24; two lines with the interval between.
  EXPECT_FLOAT_EQ(Covers(test->Window).right, 64 + 288 + 10);
  // Two lines of 24 with the interval of 5 between them make 53.
  EXPECT_FLOAT_EQ(Covers(test->Window).bottom, 64 + 53 + 10);
  auto* letter = new CChat(0, 0, 24, std::string("A"), 0, 1, 0, 1, 1, 0);
  EXPECT_EQ(letter->Window, nullptr) << "a text of one byte gets no window";

  card->Release();
  test->Release();
  EXPECT_EQ(CountKind(kKindScreen), 0) << "the window goes with the chat";
  EXPECT_EQ(g_game->FontTexGroups.size(), 1u) << "only the one-letter line is left";
}

TEST_F(ChatTest, APictureFadesInFromZero) {
  auto* picture = new CEventGraphic("あ,0,0,24,8,0,1,2,0,0,0,1,0,0;5,60");
  EXPECT_EQ(picture->Texture, GameTexture(5));
  EXPECT_EQ(picture->FadeFrames, 60);
  EXPECT_EQ(picture->Layer, kEventGraphicLayer);
  EXPECT_EQ(picture->Kind, kKindScreen);
  EXPECT_EQ(picture->Size.x, 640.0f);
  EXPECT_EQ(picture->Size.y, 480.0f);
  std::vector<int> alphas;
  for (int i = 0; i < 70; ++i) {
    picture->Update(Keys());
    alphas.push_back(Alpha(picture));
  }
  // The first update shows alpha 0 and each later one adds 255 / 60 = 4. After 63 steps it is 252,
  // and it stays there because another step would pass 255.
  EXPECT_EQ(alphas[0], 0);
  EXPECT_EQ(alphas[1], 4);
  EXPECT_EQ(alphas[63], 252);
  EXPECT_EQ(alphas[69], 252);

  auto* slow = new CEventGraphic(7, 300);
  // The step 255 / 300 is 0 in integers, so running well past the 300 frames still leaves the
  // picture invisible.
  for (int i = 0; i < 500; ++i) slow->Update(Keys());
  EXPECT_EQ(Alpha(slow), 0);
  auto* frame = new CEventGraphic(14, 0);
  frame->Update(Keys());
  EXPECT_EQ(Alpha(frame), 255) << "no fade: shown at once";
}

TEST_F(ChatTest, APictureNamesNoTextureItCannotHave) {
  struct Case {
    const char* line;
    const char* logged;
  } cases[] = {
      {"あ,0,0,24,8,0,1,2,0,0,0,1,0,0;-1,0", ""},
      {"あ,0,0,24,8,0,1,2,0,0,0,1,0,0", "without its picture part"},
      {"あ,0,0,24,8,0,1,2,0,0,0,1,0,0;", "without its picture part"},
      {"あ,0,0,24,8,0,1,2,0,0,0,1,0,0;54,0", "no texture 54"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new capture for each row keeps a message logged by one row from satisfying the next.
    qm::LogCapture log;
    auto* picture = new CEventGraphic(c.line);
    EXPECT_EQ(picture->Texture, nullptr);
    EXPECT_THAT(log.Text(), HasSubstr(c.logged));
    delete picture;
  }
  // A picture part with the index alone is shown without a fade.
  auto* bare = new CEventGraphic("あ,0;3");
  // The part after the semicolon is read by itself, so the picture is found although the text part
  // has only two cells.
  EXPECT_EQ(bare->Texture, GameTexture(3));
  EXPECT_EQ(bare->FadeFrames, 0);
}

}  // namespace
