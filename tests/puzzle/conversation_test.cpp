// The puzzle player's conversation driver through the game's own tick, with a
// scripted keyboard and the fake audio: lines advanced on the key and by time, the
// cooldown, pictures, and choice menus with their routes between event stages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "puzzle/player_pzl.h"
#include "tests/ui/text_fixture.h"
#include "ui/chat.h"
#include "ui/event_graphic.h"
#include "ui/menu.h"

namespace {

using ::testing::EndsWith;
using text_test::Alpha;
using text_test::CountKind;
using text_test::Tasks;

// Cells after the text: x 0, y 0, size 24, layer 8, font 0, fade-in 1, then interval,
// style 0, modal, auto-advance, window 1, no centring, the choice flag; the picture.
std::string Line(const std::string& text, int interval = 0, int modal = 0, int autoAdvance = 0,
                 int choice = 0, const std::string& picture = "-1,0") {
  return text + ",0,0,24,8,0,1," + std::to_string(interval) + ",0," + std::to_string(modal) + "," +
         std::to_string(autoAdvance) + ",1,0," + std::to_string(choice) + ";" + picture;
}

class ConversationTest : public ::testing::Test {
 protected:
  static constexpr int kFirstEvent = 2;

  void SetUp() override {
    for (int n : {6, 8}) h.Write("sound/SE" + std::to_string(n) + ".wav", "RIFF");
    CACTGame& g = h.Make();
    // A logo and a title, then event stages 0 to 27.
    for (int i = 0; i < kFirstEvent + 28; ++i) {
      auto* stage = new CScriptedStage("stage " + std::to_string(i));
      g.Stages.push_back(stage);
    }
    g.FirstEvent = kFirstEvent;
    g.FirstSelect = kFirstEvent + 28;
    EnterEvent(0);
  }
  void TearDown() override {
    for (CStage* stage : h.game->Stages) delete stage;
    h.game->Stages.clear();
  }

  void EnterEvent(int n) {
    h.game->SetStage(kFirstEvent + n);
    h.game->StageRunning = 1;
    actor = new CPlayerPZL();
  }
  void Converse(std::vector<std::string> lines) {
    actor->EventLines = std::move(lines);
    actor->ShowEventLine(0);
  }
  // One tick of the game with these keys down. A key counts as pressed this tick only
  // when it was up for the two ticks before (the tick after a release it is held).
  void Tick(std::initializer_list<uint8_t> down = {}) {
    for (uint8_t& key : h.input.Keys) key = 0;
    for (uint8_t code : down) h.input.Press(code);
    h.game->Move();
  }
  int Played(int n) const {
    int count = 0;
    for (const std::string& name : h.audio.Played()) {
      count += name.size() >= 8 && name.ends_with("/SE" + std::to_string(n) + ".wav");
    }
    return count;
  }
  bool Busy() { return actor->UpdateConversation(text_test::Keys()); }

  HeadlessGame h;
  CPlayerPZL* actor = nullptr;
};

TEST_F(ConversationTest, ALineAdvancesOnANewPressOnceItIsFinished) {
  Converse({Line("あい"), Line("うえお")});
  CChat* first = actor->Chat;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(actor->LineIndex, 1);
  // A press before the last glyph is out only hurries the reveal.
  Tick({qm::SC_Z});
  EXPECT_EQ(actor->Chat, first);
  Tick();
  Tick();
  EXPECT_EQ(first->Finished, 1);
  EXPECT_EQ(Alpha(first->Glyphs[1]), 255);
  Tick({qm::SC_Z});
  ASSERT_NE(actor->Chat, nullptr);
  EXPECT_NE(actor->Chat, first);
  EXPECT_EQ(actor->Chat->GlyphCount(), 3);
  EXPECT_EQ(actor->LineIndex, 2);
  EXPECT_EQ(CountKind(kKindGlyph), 1 + 3) << "the first line is released: the new one is left";

  // Held, button 4 reveals a glyph a tick but never advances the line.
  CChat* second = actor->Chat;
  for (int i = 0; i < 8; ++i) Tick({qm::SC_Z});
  EXPECT_EQ(actor->Chat, second);
  EXPECT_EQ(second->Finished, 1);
  Tick();
  Tick();
  Tick({qm::SC_Z});
  EXPECT_EQ(actor->Chat, nullptr);
  EXPECT_EQ(actor->LineIndex, 3);
  EXPECT_EQ(actor->TalkCooldown, 5 - 1) << "the call in Update already counted one";
  EXPECT_EQ(CountKind(kKindGlyph), 0);
  EXPECT_EQ(CountKind(kKindScreen), 0) << "the window goes with its line";
  EXPECT_TRUE(h.game->FontTexGroups.empty());
}

TEST_F(ConversationTest, AutoAdvanceComesAutoPlusOneTicksAfterTheLastGlyph) {
  Converse({Line("あ", 0, 0, 3), Line("い", 0, 0, -1)});
  CChat* first = actor->Chat;
  int finishedAt = 0, advancedAt = 0;
  for (int tick = 1; tick <= 20 && !advancedAt; ++tick) {
    Tick();
    if (!finishedAt && first->Finished) finishedAt = tick;
    if (actor->LineIndex == 2) advancedAt = tick;
  }
  ASSERT_NE(finishedAt, 0);
  EXPECT_EQ(advancedAt - finishedAt, 3 + 1);
  // Below 0 a line never advances, not even on the key.
  for (int i = 0; i < 300; ++i) {
    if (i % 2) {
      Tick({qm::SC_Z});
    } else {
      Tick();
    }
  }
  EXPECT_EQ(actor->LineIndex, 2);
  ASSERT_NE(actor->Chat, nullptr);
}

TEST_F(ConversationTest, AModalLineKeepsThePlayerBusyAndTheCooldownCountsCalls) {
  Converse({Line("あ", 0, 1)});
  EXPECT_TRUE(Busy());
  actor->Chat->Finished = 1;
  EXPECT_TRUE(actor->UpdateConversation(text_test::Keys({KEY_Z})));
  EXPECT_EQ(actor->Chat, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Busy()) << i;
  EXPECT_FALSE(Busy());

  Converse({Line("い")});
  EXPECT_FALSE(Busy()) << "a line that is not modal leaves the player free";
}

TEST_F(ConversationTest, AnEmptyLineShowsOnlyItsPicture) {
  Converse({Line("ＮＬ", 0, 0, 0, 0, "5,0")});
  EXPECT_EQ(actor->Chat->GlyphCount(), 0);
  EXPECT_EQ(actor->Chat->Window, nullptr);
  ASSERT_NE(actor->Picture, nullptr);
  EXPECT_EQ(actor->Picture->Texture, GameTexture(5));
  Tick();
  EXPECT_EQ(actor->Chat->Finished, 1);
  Tick({qm::SC_Z});
  EXPECT_EQ(actor->LineIndex, 2);
}

TEST_F(ConversationTest, PicturesFollowTheLinesAndTheLastOneMayStay) {
  Converse({Line("あ", 0, 0, 0, 0, "5,60"), Line("い", 0, 0, 0, 0, "-1,0"),
            Line("う", 0, 0, 0, 0, "7,0")});
  CEventGraphic* first = actor->Picture;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FadeFrames, 60);
  Tick();
  EXPECT_EQ(Alpha(first), 0);
  Tick();
  EXPECT_EQ(Alpha(first), 4);
  Tick({qm::SC_Z});
  EXPECT_EQ(actor->Picture, nullptr) << "a line without a picture takes the last one away";
  EXPECT_EQ(CountKind(kKindScreen), 1) << "only the new line's window";
  Tick();
  Tick();
  Tick({qm::SC_Z});
  ASSERT_NE(actor->Picture, nullptr);
  // The event stages' actor keeps the last picture when the conversation ends.
  actor->KeepPicture = 1;
  Tick();
  Tick();
  Tick({qm::SC_Z});
  EXPECT_EQ(actor->LineIndex, 4);
  EXPECT_NE(actor->Picture, nullptr);
  actor->KeepPicture = 0;
  actor->ShowEventLine(3);
  EXPECT_EQ(actor->Picture, nullptr);
  EXPECT_EQ(actor->LineIndex, 4);
}

TEST_F(ConversationTest, AChoiceLineOpensALockedMenuThatOnlyTheDriverDecides) {
  EnterEvent(5);
  Converse({Line("はい@いいえ@たぶん", 0, 0, 0, 1)});
  EXPECT_EQ(actor->Chat, nullptr);
  CMenu* menu = actor->ChoiceMenu;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Items.size(), 3u);
  EXPECT_EQ(menu->Locked, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(menu->InputDelay, 10);
  EXPECT_NE(menu->Dim, nullptr);
  EXPECT_EQ(menu->Items[1]->Pos.x, 120.0f);
  EXPECT_EQ(menu->Items[1]->Pos.y, 240.0f + 29);
  EXPECT_EQ(menu->Items[0]->Layer, 10);

  // During the input delay the keys only sound: twice a tick, from both of the
  // player's calls.
  Tick({qm::SC_DOWN});
  EXPECT_EQ(Played(8), 2);
  EXPECT_EQ(menu->Cursor, 0);
  for (int i = 0; i < 9; ++i) {
    if (i % 2) {
      Tick({qm::SC_Z});
    } else {
      Tick();
    }
  }
  EXPECT_EQ(Played(6), 0);
  EXPECT_EQ(menu->Ready, 1);
  Tick({qm::SC_DOWN});
  EXPECT_EQ(menu->Cursor, 1);
  EXPECT_EQ(Played(8), 4);
  // Off the routed stages an answer sounds and changes nothing.
  Tick({qm::SC_Z});
  EXPECT_EQ(Played(6), 2);
  EXPECT_EQ(menu->Decided, 0);
  EXPECT_EQ(actor->ChoiceMenu, menu);
  EXPECT_EQ(h.game->CurrentStage, kFirstEvent + 5);
  EXPECT_FALSE(Busy()) << "the player is free while a choice waits";
}

TEST_F(ConversationTest, TheChoicesOfEvents17To19PickTheNextEvent) {
  struct Case {
    int event, answer, cleared, next;
  } cases[] = {
      {17, 1, 0, 18}, {17, 0, 0, 21},  {17, 2, 0, 21},  {18, 0, 0, 19},  {18, 1, 0, 21},
      {19, 3, 0, 20}, {19, 0, 29, 21}, {19, 0, 30, 22}, {19, 1, 35, 21}, {19, 3, 35, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.event) + " answer " + std::to_string(c.answer) + " with " +
                 std::to_string(c.cleared));
    for (int i = 0; i < 45; ++i) h.game->Progress.Cleared[i] = i < c.cleared ? 1 : 0;
    EnterEvent(c.event);
    Converse({Line("あ@い@う@え", 0, 0, 0, 1)});
    for (int i = 0; i < 10; ++i) Tick();
    ASSERT_EQ(actor->ChoiceMenu->Ready, 1);
    actor->ChoiceMenu->SetCursor(c.answer);
    const int decided = Played(6);
    Tick({qm::SC_Z});
    // Every task went with the stage change, the player among them.
    EXPECT_EQ(h.game->CurrentStage, kFirstEvent + c.next);
    EXPECT_EQ(Played(6), decided + 1);
    EXPECT_TRUE(Tasks().empty());
    EXPECT_TRUE(h.game->FontTexGroups.empty());
    EXPECT_EQ(h.game->StageRunning, 1);
  }
}

TEST_F(ConversationTest, ShowingPastTheEndClosesTheConversation) {
  Converse({Line("あ")});
  actor->ShowEventLine(1);
  EXPECT_EQ(actor->Chat, nullptr);
  EXPECT_EQ(actor->LineIndex, 2);
  actor->ShowEventLine(7);
  EXPECT_EQ(actor->LineIndex, 8);
  Converse({});
  EXPECT_EQ(actor->LineIndex, 1);
  EXPECT_EQ(actor->Chat, nullptr);
}

}  // namespace
