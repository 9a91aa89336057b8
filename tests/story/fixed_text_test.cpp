// Every fixed text the screens show, as the glyph layer was asked to draw it: the
// title's and the options' items, the key rows, the pause menu and its question, the
// chapter select's rows and questions, the chapter cards, the staff roll and the
// congratulation. A wrong byte, a lost line break or a stray mark-up shows here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "story/stage_event.h"
#include "story/stage_select.h"
#include "tests/story/story_fixture.h"
#include "ui/chat.h"
#include "ui/menu.h"

namespace {

using Step = std::function<void(StoryGame&)>;

// Describes one screen as two steps and the texts the second must draw. A case's before step runs
// first, then the glyph record is marked, then shows runs, so texts drawn on the way there don't
// count. The texts are compared as a whole list: order, repeats and "@n" line breaks matter as
// much as the bytes.
struct SFixedTexts {
  const char* what;
  Step before;  // brings the game to the screen
  Step shows;   // the step whose texts are compared
  std::vector<std::string> texts;
};

// Used for failure messages alone; the comparison itself is made on the CP932 bytes, where a
// conversion could hide a difference.
std::string Readable(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += "  \"" + qm::Cp932ToUtf8(text) + "\"\n";
  return out;
}

// Taps instead of holding the key, so that each move is a press of its own. Disabled items are
// skipped, so n counts moves and not rows.
void Down(StoryGame& s, int n) {
  for (int i = 0; i < n; ++i) s.Tap(KEY_DOWN);
}

// Takes a function and not a number, because the table is built before any game exists and the
// first index of each kind of stage is read from the made game. The function is captured by value,
// as the step outlives this call.
Step EnterStage(std::function<int(CACTGame&)> index) {
  return [index](StoryGame& s) { s.Enter(index(s.G())); };
}

// The chapter select of chapter c with these chapters wholly cleared, cursor on row.
Step SelectRow(int c, std::vector<int> clearedChapters, int row) {
  return [=](StoryGame& s) {
    // The marks are set before the entry so that the select opens with them in place.
    for (int cleared : clearedChapters) ClearChapters(s.G().Progress, cleared, cleared);
    s.Enter(s.G().FirstSelect + c);
    const CMenu* menu = s.Current<CStageSelect>()->ChapterMenu;
    // The limit of 10 keeps a row the cursor can't reach from hanging the test; the question drawn
    // afterwards would then be missing or wrong.
    for (int i = 0; i < 10 && menu->GetCursor() != row; ++i) s.Tap(KEY_DOWN);
  };
}

// A single tick, so a question must draw its texts in the very tick of the key to be found.
const Step kDecide = [](StoryGame& s) { s.Tick({KEY_Z}); };

TEST(FixedTexts, EveryScreenDrawsItsTextsByteForByte) {
  const SFixedTexts cases[] = {
      {"title",
       [](StoryGame&) {},
       EnterStage([](CACTGame& g) { return g.FirstTitle; }),
       {"最初から始める", "続きから始める", "中断から始める", "オプション", "終了",
        "2025　Quillmere Project"}},
      {"options",
       [](StoryGame& s) {
         s.Enter(s.G().FirstTitle);
         s.Ticks(9);
         // One move is enough: continue and resume are disabled without a save, so the cursor goes
         // from the first item straight to "オプション".
         Down(s, 1);
       },
       kDecide,
       {"音楽の音量", "効果音の音量", "キーコンフィグ", "終了", "100%", "100%"}},
      {"key assignment",
       [](StoryGame& s) {
         s.Enter(s.G().FirstTitle);
         s.Ticks(9);
         Down(s, 1);
         s.Tick({KEY_Z});
         s.Ticks(5);
         // Two rows down, past both volumes, is the key assignment. Its menu row stands for key
         // slot 3, and slots are shown counted from 1, which is why "Button4" comes last in the
         // wanted texts.
         Down(s, 2);
       },
       kDecide,
       {"オブジェクト破壊", "マップ拡大", "マップ縮小", "方向転換", "拡縮対象の変更", "メニュー",
        "初期設定に戻す", "保存して終了", "保存しないで終了", "Button1", "Button2", "Button3",
        "Button5", "Button6", "Button4"}},
      {"pause menu",
       EnterStage([](CACTGame& g) { return g.FirstEvent + 1; }),
       [](StoryGame& s) { s.Tick({KEY_A}); },
       {"タイトルに戻る", "ゲームを再開する"}},
      {"pause question",
       [](StoryGame& s) {
         s.Enter(s.G().FirstEvent + 1);
         // Opening the pause menu draws its two items, but before the mark, so they are not among
         // the wanted texts.
         s.Tap(KEY_A);
       },
       kDecide,
       {"はい", "いいえ", "タイトルに戻ります@nよろしいですか？"}},
      {"chapter 1 rows",
       [](StoryGame& s) { ClearChapters(s.G().Progress, 0, 0); },
       EnterStage([](CACTGame& g) { return g.FirstSelect; }),
       {"STAGE1-1★", "STAGE1-2★", "STAGE1-3★", "STAGE1-4★", "STAGE1-5★", "セーブ", "次の章に進む"}},
      {"chapter 5 rows",
       [](StoryGame&) {},
       EnterStage([](CACTGame& g) { return g.FirstSelect + 4; }),
       {"STAGE5-1", "STAGE5-2", "STAGE5-3", "STAGE5-4", "STAGE5-5", "中断する", "前の章に戻る"}},
      {"save question",
       SelectRow(0, {}, 5),
       kDecide,
       {"はい", "いいえ", "現在の状態をセーブします@nよろしいですか？"}},
      {"suspend question",
       SelectRow(4, {}, 5),
       kDecide,
       {"はい", "いいえ", "ゲームを中断してタイトルに戻ります@nよろしいですか？"}},
      {"chapter entry question",
       SelectRow(3, {3}, 7),
       kDecide,
       {"はい", "いいえ",
        "次の章では、章をクリアするまでセーブできず、@n"
        "コンティニューすることができません（中断はできます）@n"
        "一度セーブされることをおすすめします@n先に進みますか？"}},
      {"previous chapter question",
       SelectRow(7, {}, 6),
       kDecide,
       {"はい", "いいえ",
        "前の章に戻ると、ステージのクリア記録が失われます@n"
        "また、コンティニュー可能回数も元に戻ります@nよろしいですか？"}},
      {"staff roll",
       EnterStage([](CACTGame& g) { return g.FirstEvent + CStageEvent::kStaffRoll; }),
       [](StoryGame& s) { s.Ticks(1801); },
       {"スタッフ@n＜企画・ゲームデザイン＞@nRen Ashbourne@nTova Lindqvist",
        "＜グラフィック＞@nMaris Okonkwo", "＜プログラム＞@nIvo Pereira", "＜音楽＞@nSable Winters",
        "＜シナリオ＞@nLuce Morrow", "＜ステージ作成＞@nEda Finch",
        "＜デバッグ＞@nNils Brandt@nKira Solis@nOtto Vance", "2025 Quillmere Project"}},
      {"congratulation",
       EnterStage([](CACTGame& g) { return g.FirstResult; }),
       [](StoryGame& s) { s.Ticks(64); },
       {"クリアおめでとうございます！@nお疲れ様でした！"}},
      {"conversation tester",
       EnterStage([](CACTGame& g) { return g.StageCount() - 1; }),
       [](StoryGame& s) { s.Tick({KEY_X}); },
       {"テストテストテストテスト@nテストテストテストテスト"}},
  };
  for (const SFixedTexts& c : cases) {
    SCOPED_TRACE(c.what);
    // A new game for each case keeps progress marks, open menus and drawn glyphs from reaching the
    // next one.
    StoryGame s;
    // Set before Make, so that it holds from the game's start.
    s.h.glyphs.NoFont = false;
    s.Make();
    c.before(s);
    s.MarkGlyphs();
    c.shows(s);
    const std::vector<std::string> drawn = s.DrawnTexts();
    // Both lists are printed in readable form, since the raw bytes would say little in a test log.
    EXPECT_EQ(drawn, c.texts) << "drawn:\n" << Readable(drawn) << "wanted:\n" << Readable(c.texts);
  }
}

TEST(FixedTexts, EachChapterCardIsItsEventsAtItsSize) {
  const struct {
    int event;
    const char* text;
    int size;
  } cards[] = {
      {0, "第一章@n～偽りの底～", 64},
      {2, "第二章@n～底の底～", 64},
      {4, "第三章@n～混沌の底～", 64},
      {7, "第四章@n～地の底～", 64},
      {9, "第五章@n～空想の底～", 64},
      {12, "第六章@n～空の底～", 64},
      {14, "第七章@n～記憶の底～", 64},
      {23, "第八章@n～真実の底～", 64},
      {25, "第「」章@n～“そこ”に在るもの～", 48},
  };
  StoryGame s;
  s.h.glyphs.NoFont = false;
  s.Make();
  for (const auto& card : cards) {
    SCOPED_TRACE(card.event);
    // One game serves all the cards, so the mark is needed before each entry to leave out the
    // texts of the events before.
    s.MarkGlyphs();
    s.Enter(s.G().FirstEvent + card.event);
    const std::vector<std::string> drawn = s.DrawnTexts();
    // The card must be the only text: the conversation of these events has not begun yet, so a
    // line drawn too early fails here too.
    EXPECT_EQ(drawn, std::vector<std::string>{card.text}) << Readable(drawn);
    const auto* event = s.Current<CStageEvent>();
    ASSERT_NE(event->Card, nullptr);
    EXPECT_EQ(event->Card->CharSize, card.size);
    // Centred line by line: the first glyph of each line left of the middle.
    EXPECT_LT(event->Card->Glyphs[0]->Pos.x, 320.0f);
    // At size 64 the bound is x 0, at size 48 it is x 80. A first line of three glyphs of 64
    // pixels, centred on 320, starts at 224, well inside.
    EXPECT_GT(event->Card->Glyphs[0]->Pos.x, 320.0f - 5 * card.size);
  }
}

}  // namespace
