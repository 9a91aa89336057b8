// Event stages: the chapter card, the conversation through the invisible actor, the
// end sequence and the route to the next stage, the pause menu, and the staff roll.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "game/screen.h"
#include "platform/log.h"
#include "puzzle/player_pzl.h"
#include "story/stage_event.h"
#include "story/stage_result.h"
#include "story/stage_select.h"
#include "story/stage_title.h"
#include "tests/story/story_fixture.h"
#include "ui/chat.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

// Plays event stages without a player, tick by tick, and checks the stage's state in between. A
// typical test enters an event, waits until the line in the actor's Chat has all its glyphs out,
// closes it with KEY_Z and then watches for the next stage. The first tick after Enter handles
// Frame 0, so Frame n is reached with tick n + 1. Event files have to be written before the game
// is made, which Enter does on its first use.
class Event : public ::testing::Test {
 protected:
  // Making the game here only when there is none lets a test write files first, and lets a second
  // call keep progress and music. A test may enter the same event again and go on using its
  // earlier reference.
  CStageEvent& Enter(int n) {
    if (!s.h.game) s.Make();
    s.Enter(s.G().FirstEvent + n);
    return *s.Current<CStageEvent>();
  }
  // Ticks until the line shown has every glyph out.
  void UntilFinished(CStageEvent& event) {
    // The check comes before the tick, so a line already finished costs none. No actor or no Chat
    // counts as not finished. The limit of 100 is shorter than a chapter card's 240 ticks, so
    // those have to be waited out first.
    for (int i = 0; i < 100; ++i) {
      CPlayerPZL* actor = event.Actor();
      if (actor && actor->Chat && actor->Chat->Finished) return;
      s.Tick();
    }
    ADD_FAILURE() << "the line never finished";
  }
  // Ticks until the current stage is another one; the number of ticks it took.
  int UntilStageChanges(int limit = 1000) {
    // Stage numbers are compared, so a switch back into the same stage goes unnoticed. Callers
    // that drop the result, and with it the -1 for a passed limit, depend on their own check of
    // CurrentStage afterwards.
    const int from = s.G().CurrentStage;
    for (int i = 1; i <= limit; ++i) {
      s.Tick();
      if (s.G().CurrentStage != from) return i;
    }
    return -1;
  }
  // A negative y speed, upwards on the screen, tells a drifting card from the conversation's chat.
  // The static_cast needs every task in the pool to be a CMover; the dynamic_cast then picks the
  // chats. The list is a snapshot, so fetch it again after ticking.
  std::vector<CChat*> DriftingCards() {
    std::vector<CChat*> cards;
    CTaskIterator it(s.G().Tasks);
    while (it.HasNext()) {
      auto* chat = dynamic_cast<CChat*>(static_cast<CMover*>(it.Next()));
      if (chat && chat->Vel.y < 0) cards.push_back(chat);
    }
    return cards;
  }
  int PlatesOnLayer(int layer) {
    int n = 0;
    CTaskIterator it(s.G().Tasks);
    while (it.HasNext()) {
      auto* plate = dynamic_cast<CScreen*>(static_cast<CMover*>(it.Next()));
      // A null plate or another layer adds 0, a match adds 1. Layer 9 is where the closing fade
      // appears, layer 8 the staff roll's backing.
      n += plate && plate->Layer == layer;
    }
    return n;
  }
  StoryGame s;
};

TEST_F(Event, AChapterCardComesFirstThenTheConversationThenTheRoute) {
  CStageEvent& event = Enter(0);
  ASSERT_NE(event.Card, nullptr);
  EXPECT_EQ(event.Card->CharSize, 64);
  EXPECT_EQ(event.Card->GlyphCount(), 9);
  EXPECT_EQ(event.ScriptStarted, 0);
  CPlayerPZL* actor = event.Actor();
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->Size.x, 0.0f);
  EXPECT_EQ(actor->KeepPicture, 1);
  EXPECT_EQ(actor->EventLines.size(), 1u);  // the file's trailing line feed adds none

  s.Ticks(240);
  EXPECT_EQ(actor->LineIndex, 0);
  s.Tick();  // Frame 240
  EXPECT_EQ(actor->LineIndex, 1);
  EXPECT_EQ(event.ScriptStarted, 1);
  s.Ticks(127);
  ASSERT_NE(event.Card, nullptr);
  // Frames 241 to 367 are 127 steps of 2, so 255 - 254 leaves an alpha of 1. One more step would
  // pass zero, and on that tick the card is gone.
  EXPECT_EQ(AlphaOf(event.Card->Glyphs[0]), 255 - 2 * 127);
  s.Tick();  // Frame 368
  EXPECT_EQ(event.Card, nullptr);

  UntilFinished(event);
  s.Tick({KEY_Z});  // the last line closes
  s.Ticks(2);
  EXPECT_EQ(event.Clearing, 1);
  EXPECT_EQ(actor->Frozen, 1);
  // The key's tick, the two after it, these 27 and the next one make 31 ticks, which is Frame 30
  // when counted from 0.
  s.Ticks(27);
  EXPECT_EQ(PlatesOnLayer(9), 0);
  s.Tick();
  EXPECT_EQ(PlatesOnLayer(9), 1);  // Frame 30: the fade to black
  EXPECT_EQ(UntilStageChanges(), 60);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstSelect + 0);
  EXPECT_EQ(s.G().Progress.EventSeen[0], 1);
  EXPECT_EQ(s.G().EventsEnabled, 1);
}

TEST_F(Event, TheSameEventStartsAfreshOnEveryVisit) {
  CStageEvent& event = Enter(0);
  // Tick 300 lies between the start of the conversation (241) and the end of the card (369), so a
  // line index or a half-done fade carried into the second visit would show.
  s.Ticks(300);
  Enter(0);
  EXPECT_EQ(event.Frame, 0);
  ASSERT_NE(event.Card, nullptr);
  EXPECT_EQ(event.Actor()->LineIndex, 0);
  // 240 ticks of waiting, the one that starts the conversation, 127 of fading and the one that
  // removes the card.
  s.Ticks(369);
  EXPECT_EQ(event.Card, nullptr);
  EXPECT_EQ(event.Actor()->LineIndex, 1);
}

TEST_F(Event, EventsWithoutACardStartTheirConversationAtOnce) {
  CStageEvent& event = Enter(3);
  EXPECT_EQ(event.Card, nullptr);
  EXPECT_EQ(event.ScriptStarted, 1);
  EXPECT_EQ(event.Actor()->LineIndex, 1);
}

TEST_F(Event, EachEventPicksItsTrackOnlyWhenNoMusicPlays) {
  const struct {
    int event;
    int track;  // -1: none
  } cases[] = {{0, 1}, {8, 1}, {9, 2}, {15, 2}, {16, 1}, {23, -1}, {26, 4}, {27, 1}};
  s.Make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // Silence has to come before the entry, or the track left by the previous case would keep the
    // event from picking its own. Clearing the record next leaves OpenedTrack with this entry
    // alone.
    s.G().StopBGM();
    s.ClearSounds();
    Enter(c.event);
    EXPECT_EQ(s.OpenedTrack(), c.track);
  }
  // Event 9 opened track 2 in the table above; with track 3 playing it must open none.
  s.G().PlayBGM(3);
  s.ClearSounds();
  Enter(9);
  EXPECT_EQ(s.OpenedTrack(), -1);
}

TEST_F(Event, EndingsLeadByTheStoryRoutes) {
  const struct {
    int event;
    int group;  // 0 event, 1 select, 2 title, 3 congratulation
    int offset;
  } cases[] = {{1, 0, 2},   {2, 1, 1},  {5, 0, 7},   {6, 1, 2},  {8, 0, 9},  {11, 1, 4},
               {13, 0, 14}, {14, 1, 6}, {15, 2, 0},  {16, 1, 6}, {20, 2, 0}, {21, 2, 0},
               {24, 0, 25}, {25, 1, 8}, {26, 0, 27}, {27, 3, 0}};
  s.Make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    CStageEvent& event = Enter(c.event);
    // The conversation of an event with a card starts on tick 241, too late for UntilFinished to
    // wait for it.
    if (event.Card) s.Ticks(241);
    UntilFinished(event);
    s.Tick({KEY_Z});
    UntilStageChanges();
    // The order must match the group numbers of the table. Event 2, for example, has group 1 and
    // offset 1 and so must end on FirstSelect + 1.
    const int firsts[] = {s.G().FirstEvent, s.G().FirstSelect, s.G().FirstTitle, s.G().FirstResult};
    EXPECT_EQ(s.G().CurrentStage, firsts[c.group] + c.offset);
    EXPECT_EQ(s.G().Progress.EventSeen[c.event], 1);
  }
}

TEST_F(Event, AChoiceOfEvent19LeadsToEvent22WhichSettlesEvent17Too) {
  s.WriteEvent(19, {EventLine("進む@戻る@待つ@去る", 0, true)});
  s.Make();
  // Thirty marks are exactly enough to send the first item to event 22; with 29 it leads to event
  // 21.
  ClearChapters(s.G().Progress, 0, 5);  // 30 of the 35 stages of chapters 0 to 6
  CStageEvent& event = Enter(19);
  ASSERT_NE(event.Actor()->ChoiceMenu, nullptr);
  // Key 7 opens no pause menu over a choice.
  s.Tap(KEY_A);
  EXPECT_EQ(event.Paused, 0);
  s.Ticks(10);
  s.Tick({KEY_Z});  // the first item
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstEvent + 22);

  CStageEvent& next = *s.Current<CStageEvent>();
  UntilFinished(next);
  s.Tick({KEY_Z});
  UntilStageChanges();
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstEvent + 23);
  EXPECT_EQ(s.G().Progress.EventSeen[22], 1);
  // Event 17 was never entered in this test, so its mark can only come from event 22.
  EXPECT_EQ(s.G().Progress.EventSeen[17], 1);
}

TEST_F(Event, ChoiceItemsAreCutOnCharactersAndRouteByTheirPlace) {
  // 機 (8B 40), 　 (81 40), ① (87 40), ァ (83 40): trail bytes of "@", no cut.
  const struct {
    int event;
    const char* items;
    std::vector<int> glyphs;  // per item
    int answer;
    int clearedInChapters0To6;
    int next;
  } cases[] = {
      {17, "機械@いいえ", {2, 3}, 1, 0, 18},
      {19, "①　進む@ァ@法察@院宗", {4, 1, 2, 2}, 3, 0, 20},
      // The thirty marks count chapters 0 to 6 only: all of chapters 7 and 8 add none.
      {19, "①　進む@ァ@法察@院宗", {4, 1, 2, 2}, 0, 29, 21},
      {19, "①　進む@ァ@法察@院宗", {4, 1, 2, 2}, 0, 30, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.event) + " " + std::to_string(c.answer));
    // A game of its own per case: the event file must be there before Make, and marks left by an
    // earlier case would spoil the count.
    StoryGame game;
    game.WriteEvent(c.event, {EventLine(c.items, 0, true)});
    game.Make();
    SSaveData& progress = game.G().Progress;
    for (int mark = 0; mark < c.clearedInChapters0To6; ++mark) progress.Cleared[mark] = 1;
    // These extra marks are set in every case. With 29 marks in chapters 0 to 6 the answer must
    // still lead to 21, so one counted from here would wrongly give 22.
    ClearChapters(progress, 7, 8);
    game.Enter(game.G().FirstEvent + c.event);
    CMenu* menu = game.Current<CStageEvent>()->Actor()->ChoiceMenu;
    ASSERT_NE(menu, nullptr);
    std::vector<int> glyphs;
    for (const CText* item : menu->Items) glyphs.push_back(item->GlyphCount());
    EXPECT_EQ(glyphs, c.glyphs);
    game.Ticks(10);
    // The cursor is placed directly, so the case depends on the item's place and not on the cursor
    // keys.
    menu->SetCursor(c.answer);
    game.Tick({KEY_Z});
    EXPECT_EQ(game.G().CurrentStage, game.G().FirstEvent + c.next);
  }
}

TEST_F(Event, AChoiceLeadingPastTheEventStagesGoesToTheTitleWithALogLine) {
  // Events 19 to 27 missing: the answer's event 21 would be a chapter select.
  for (int n = 19; n < kNeededEventStages; ++n)
    std::filesystem::remove(s.h.dir.path + "script/EventStagePZL" + std::to_string(n) + ".bin");
  s.WriteEvent(17, {EventLine("はい@いいえ", 0, true)});
  CStageEvent& event = Enter(17);
  // With 19 event stages, numbered 0 to 18, FirstEvent + 21 would be FirstSelect + 2: a valid
  // stage number, but of the wrong kind.
  ASSERT_EQ(s.G().FirstSelect - s.G().FirstEvent, 19);
  ASSERT_NE(event.Actor()->ChoiceMenu, nullptr);
  s.Ticks(10);
  qm::LogCapture log;
  s.Tick({KEY_Z});  // "はい": event 21
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  EXPECT_NE(log.Text().find("no event stage 21"), std::string::npos) << log.Text();
}

TEST_F(Event, AnEventWhoseChoiceNeverCameGoesToTheTitleWithALogLine) {
  // Event 18 is left with its ordinary line and no choice, so closing that line ends the
  // conversation with no answer to route by.
  CStageEvent& event = Enter(18);
  qm::LogCapture log;
  UntilFinished(event);
  s.Tick({KEY_Z});
  UntilStageChanges();
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  EXPECT_NE(log.Text().find("event stage 18"), std::string::npos) << log.Text();
}

TEST_F(Event, PauseMenuGoesBackToTheTitleAfterAskingOnce) {
  CStageEvent& event = Enter(3);
  s.ClearSounds();
  s.Tick({KEY_A});
  EXPECT_EQ(event.Paused, 1);
  ASSERT_NE(event.Menu, nullptr);
  EXPECT_EQ(s.Plays(12), 1);
  EXPECT_EQ(event.Actor()->Frozen, 1);
  const int frame = event.Frame;
  s.Ticks(2);
  EXPECT_EQ(event.Frame, frame);  // the pause menu takes the keys: no Play, no count

  s.Tick({KEY_Z});  // "タイトルに戻る", at once: the pause menu takes input at once
  EXPECT_EQ(event.Menu, nullptr);
  ASSERT_NE(event.SubMenu, nullptr);
  ASSERT_NE(event.SubMenu->Message, nullptr);
  // A new menu takes the cursor keys from its fifth update, so an earlier KEY_DOWN would be lost
  // and KEY_Z would answer "はい".
  s.Ticks(5);
  s.Tap(KEY_DOWN);
  s.Tick({KEY_Z});  // "いいえ"
  EXPECT_EQ(event.SubMenu, nullptr);
  ASSERT_NE(event.Menu, nullptr);
  EXPECT_EQ(event.Menu->GetCursor(), 0);
  EXPECT_EQ(event.Paused, 1);

  s.Ticks(5);
  s.Tick({KEY_Z});
  ASSERT_NE(event.SubMenu, nullptr);
  s.Ticks(2);
  s.Tick({KEY_Z});  // "はい"
  EXPECT_EQ(event.Paused, 0);
  // Key 7 during the fade opens no menu: the stage is already leaving.
  s.Tick({KEY_A});
  EXPECT_EQ(event.Paused, 0);
  EXPECT_EQ(event.Menu, nullptr);
  s.Tick({KEY_A});
  EXPECT_EQ(event.Actor()->Frozen, 1);
  // The answer's tick and the two with KEY_A have already gone by, so the switch comes on the
  // sixteenth tick, counting the one in which the plate was made.
  EXPECT_EQ(UntilStageChanges(), 13);  // the plate counted the tick it was made in
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
}

TEST_F(Event, ResumingFreezesTheActorForFiveTicks) {
  CStageEvent& event = Enter(3);
  s.Tick({KEY_A});
  s.Ticks(2);
  s.Tap(KEY_DOWN);
  s.Tick({KEY_Z});  // "ゲームを再開する"
  EXPECT_EQ(event.Paused, 0);
  EXPECT_EQ(event.Menu, nullptr);
  CPlayerPZL* actor = event.Actor();
  EXPECT_EQ(actor->Frozen, 1);
  // The tick of KEY_Z is the first of the five and these are the second to fourth, so the actor
  // must still be frozen.
  s.Ticks(3);
  EXPECT_EQ(actor->Frozen, 1);
  s.Tick();  // the fifth tick with the menu's key
  EXPECT_EQ(actor->Frozen, 0);

  // Key 7 again closes a pause menu it opened.
  s.Tick({KEY_A});
  s.Ticks(2);
  s.Tick({KEY_A});
  EXPECT_EQ(event.Paused, 0);
  EXPECT_EQ(event.Menu, nullptr);
  EXPECT_EQ(actor->Frozen, 0);
}

TEST_F(Event, APauseDuringTheEndSequenceTakesNoInputAndTheSwitchComesAsUsual) {
  CStageEvent& event = Enter(3);
  UntilFinished(event);
  s.Tick({KEY_Z});
  s.Ticks(2);
  ASSERT_EQ(event.Clearing, 1);
  s.Tick({KEY_A});
  EXPECT_EQ(event.Paused, 1);
  ASSERT_NE(event.Menu, nullptr);
  s.Ticks(2);
  // Had the menu taken this key, it would have opened the question, as it does in a pause during
  // the conversation.
  s.Tick({KEY_Z});
  EXPECT_EQ(event.SubMenu, nullptr);
  UntilStageChanges();
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstEvent + 4);
}

TEST_F(Event, TheStaffRollShowsItsCardsOnBlackAndEndsAtTheCongratulation) {
  s.Make();
  // Starting from silence makes the MusicPlaying check at the end prove that music was begun after
  // this point.
  s.G().StopBGM();
  CStageEvent& roll = Enter(CStageEvent::kStaffRoll);
  EXPECT_EQ(PlatesOnLayer(8), 1);
  EXPECT_EQ(roll.ScriptStarted, 1);
  // Key 7 does nothing here.
  s.Tap(KEY_A);
  EXPECT_EQ(roll.Paused, 0);

  // The tap above used three ticks, so 180 have passed after this line and the next one handles
  // Frame 180.
  s.Ticks(180 - 3);
  EXPECT_TRUE(DriftingCards().empty());
  s.Tick();  // Frame 180
  ASSERT_EQ(DriftingCards().size(), 1u);
  // The heading and the role are full-width; every letter of the names is half-width.
  CChat* staff = DriftingCards()[0];
  int fullWidth = 0;
  for (int g = 0; g < staff->GlyphCount(); ++g) {
    fullWidth += staff->Glyphs[g]->Size.x == 32.0f;
    EXPECT_TRUE(staff->Glyphs[g]->Size.x == 32.0f || staff->Glyphs[g]->Size.x == 16.0f);
  }
  // Four glyphs of "スタッフ" and twelve of "＜企画・ゲームデザイン＞", brackets and dot included. Line breaks
  // make no glyphs.
  EXPECT_EQ(fullWidth, 4 + 12);
  const float y = DriftingCards()[0]->Glyphs[0]->Pos.y;
  s.Ticks(10);
  // Ten ticks move the card up by 4 pixels, 0.4 a tick; the tolerance takes up float rounding.
  EXPECT_NEAR(DriftingCards()[0]->Glyphs[0]->Pos.y, y - 4.0f, 0.01f);
  s.Ticks(540 - 191);
  EXPECT_EQ(DriftingCards().size(), 1u);
  s.Tick();  // Frame 540
  EXPECT_EQ(DriftingCards().size(), 2u);

  s.Tick({KEY_Z});
  s.Ticks(2);
  ASSERT_EQ(roll.Clearing, 1);
  // With the key's tick, the two after it and the next one this makes 301 ticks, so the fade waits
  // until Frame 300, ten times as long as in an ordinary event.
  s.Ticks(297);
  EXPECT_EQ(PlatesOnLayer(9), 0);
  s.Tick();
  EXPECT_EQ(PlatesOnLayer(9), 1);  // Frame 300
  EXPECT_EQ(UntilStageChanges(), 60);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstResult);
  EXPECT_EQ(s.G().MusicPlaying, 1);
}

}  // namespace
