/*
 * Plays one conversation and then routes to the next stage. Init builds the actor, fills it from
 * the stage's record and shows either a chapter card or the first line. Move handles the pause
 * menus first and returns early while one is open; otherwise it calls Play and advances Frame, the
 * clock for cards, fades and the switch. When the actor has passed its last line, Play sets
 * Clearing and restarts that clock for the end sequence.
 */
#include "story/stage_event.h"

#include <algorithm>
#include <utility>

#include "engine/task.h"
#include "game/act_game.h"
#include "game/screen.h"
#include "platform/log.h"
#include "puzzle/player_pzl.h"
#include "story/story_keys.h"
#include "ui/chat.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

// The pause-menu item last decided; the confirmation's "いいえ" brings the menu back
// with its cursor there.
int g_pauseAnswer = 0;

struct SChapterCard {
  int event;
  const char* text;
  int size;
};

constexpr SChapterCard kChapterCards[] = {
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

// Staff card j comes at frame (j + 2) * 90 of the staff roll.
struct SStaffCard {
  int j;
  const char* text;
};

// Card 4, for example, appears at frame 540 and the last one, 18, at frame 1800. Numbers without
// an entry show nothing.
constexpr SStaffCard kStaffCards[] = {
    {0,
     "スタッフ@n＜企画・ゲームデザイン＞@nR_e_n_ _A_s_h_b_o_u_r_n_e_@nT_o_v_a_ "
     "_L_i_n_d_q_v_i_s_t_"},
    {4, "＜グラフィック＞@nM_a_r_i_s_ _O_k_o_n_k_w_o_"},
    {6, "＜プログラム＞@nI_v_o_ _P_e_r_e_i_r_a_"},
    {8, "＜音楽＞@nS_a_b_l_e_ _W_i_n_t_e_r_s_"},
    {10, "＜シナリオ＞@nL_u_c_e_ _M_o_r_r_o_w_"},
    {12, "＜ステージ作成＞@nE_d_a_ _F_i_n_c_h_"},
    {14, "＜デバッグ＞@nN_i_l_s_ _B_r_a_n_d_t_@nK_i_r_a_ _S_o_l_i_s_@nO_t_t_o_ _V_a_n_c_e_"},
    {18, "2_0_2_5_ _Q_u_i_l_l_m_e_r_e_ _P_r_o_j_e_c_t_"},
};

constexpr int kCardAutoAdvance = 120;
constexpr int kStaffWait = 270;  // the staff roll's end sequence waits this much longer
constexpr int kFadeStart = 30;
constexpr int kSwitchFrame = 90;
constexpr int kFadeFrames = 60;
constexpr int kToBlack = CScreen::kFadeIn;

}  // namespace

CStageEvent::CStageEvent(int n) : CStagePZL(n) {
  StageNo = n;
  Name = NumberedName("イベント", n);
}

CPlayerPZL* CStageEvent::Actor() const { return PuzzlePlayer; }

CPlayerPZL* CStageEvent::MakeActor() {
  CPlayerPZL* actor = new CPlayerPZL();
  if (actor) {
    // Nothing of it shows; it only runs the conversation.
    actor->SetSize(0.0f, 0.0f);
    actor->KeepPicture = 1;
  }
  PuzzlePlayer = actor;
  return actor;
}

// Takes the pointer by reference so that the member itself becomes null: Move tests Menu and
// SubMenu to tell which of the two is open.
void CStageEvent::ReleaseMenu(CMenu*& menu) {
  if (!menu) return;
  menu->Release();
  delete menu;
  menu = nullptr;
}

CMenu* CStageEvent::MakePauseMenu() {
  CMenu* menu = new CMenu(320, 304, 24, 16, 10, 1);
  if (!menu) return nullptr;
  // The order matters: Move reads cursor 0 as the title and 1 as resume.
  menu->AddItems(1, 2, 2, "タイトルに戻る", "ゲームを再開する");
  menu->RefreshItems();
  return menu;
}

CMenu* CStageEvent::MakeQuestion(const char* message, int messageSize) {
  CMenu* menu = new CMenu(320, 304, 24, 16, 10, 1);
  if (!menu) return nullptr;
  // Move reads cursor 0 as yes and 1 as no.
  menu->AddItems(1, 2, 2, "はい", "いいえ");
  menu->RefreshItems();
  menu->Message = new CText(32, 128, messageSize, message, 0, 10, 2);
  if (menu->Message) menu->Message->CenterLines(0);
  return menu;
}

void CStageEvent::Init() {
  CACTGame* game = g_game;
  game->LoadKeyConfig(true);
  game->ReleaseAllFontTex();
  BeginVisit();
  PuzzlePlayer = nullptr;
  Fade = new CScreen(3);

  // The actor has to exist before Load, which appends to its EventLines and does nothing without
  // one.
  CPlayerPZL* actor = MakeActor();
  const Table& table = game->EventStagePZLTable;
  if (StageNo >= 0 && StageNo < static_cast<int>(table.size())) {
    Load(table[static_cast<size_t>(StageNo)]);
  } else {
    qm::LogLine("event stage " + std::to_string(StageNo) + " has no record; it shows nothing");
  }
  if (actor) game->ViewCenter = SVector2{actor->Pos.x, actor->Pos.y};
  Clearing = 0;

  // Music still playing from the stage before is left running. Otherwise events 9 to 15 get track
  // 2, event 26 track 4, event 23 silence and the others track 1.
  if (!game->IsMusicPlaying()) {
    int track = 1;
    if (StageNo >= 9 && StageNo <= 15) track = 2;
    if (StageNo == 26) track = 4;
    if (StageNo != 23) {
      game->PlayBGM(track);
      game->ApplyMusicVolume();
    }
  }

  Paused = 0;
  Frame = 0;
  ScriptStarted = 0;
  Card = nullptr;
  CardFade = 0;
  MakeChapterCard();

  if (StageNo == kStaffRoll) {
    // The staff roll runs on black for the whole visit.
    CScreen* black = new CScreen(8);
    if (black) {
      black->SetColor(SColor(kOpaqueBlack));
      black->SetAlpha(255);
    }
    ScriptStarted = 0;
  }

  // With a card, the first line waits until Play has shown the card long enough; without one the
  // conversation starts here.
  if (Card) {
    Card->CenterLines(0);
  } else if (actor) {
    actor->ShowEventLine(0);
    ScriptStarted = 1;
  }
}

void CStageEvent::MakeChapterCard() {
  for (const SChapterCard& card : kChapterCards) {
    if (card.event != StageNo) continue;
    // Init centres it.
    Card = new CChat(0, 150, card.size, card.text, 1, 9, 1, 20, 20, kCardAutoAdvance, false);
    CardFade = 0;
    return;
  }
}

void CStageEvent::MakeStaffCard(int j) {
  for (const SStaffCard& card : kStaffCards) {
    if (card.j != j) continue;
    CChat* chat = new CChat(0, 240, 32, card.text, 1, 9, 1, 5, 10, 180, false);
    if (!chat) return;
    // It drifts up 0.4 pixels a tick until the stage ends.
    chat->SetVel(0.0f, -0.4f);
    chat->CenterLines(0);
    return;
  }
}

void CStageEvent::Load(std::vector<std::string> lines) {
  CPlayerPZL* actor = Actor();
  if (!actor) return;
  for (size_t i = 1; i < lines.size(); ++i) {
    // A file that ends in white space leaves an empty last line; it is no event line.
    if (lines[i].empty()) continue;
    actor->EventLines.push_back(std::move(lines[i]));
  }
}

// Maps each event to its successor: event 0 opens chapter select 0, while event 1 goes straight to
// event 2. Numbers without a case, such as 17, give -1, which Play turns into the title screen.
int CStageEvent::NextStage() const {
  CACTGame* game = g_game;
  switch (StageNo) {
    case 0:
      return SelectStage(0);
    case 1:
      return EventStage(2);
    case 2:
      return SelectStage(1);
    case 3:
      return EventStage(4);
    case 4:
      return SelectStage(2);
    case 5:
      return EventStage(7);
    case 6:
      return SelectStage(2);
    case 7:
      return SelectStage(3);
    case 8:
      return EventStage(9);
    case 9:
      return SelectStage(4);
    case 10:
      return EventStage(12);
    case 11:
      return SelectStage(4);
    case 12:
      return SelectStage(5);
    case 13:
      return EventStage(14);
    case 14:
      return SelectStage(6);
    case 15:
      return game->FirstTitle;
    case 16:
      return SelectStage(6);
    case 20:
      return game->FirstTitle;
    case 21:
      return game->FirstTitle;
    case 22:
      return EventStage(23);
    case 23:
      return SelectStage(7);
    case 24:
      return EventStage(25);
    case 25:
      return SelectStage(8);
    case 26:
      return EventStage(27);
    case 27:
      return game->FirstResult;
    default:
      return -1;
  }
}

bool CStageEvent::Play(const SKeyState& /*keys*/) {
  CACTGame* game = g_game;
  CPlayerPZL* actor = Actor();

  // Frames 0 and 90 ask for cards -2 and -1, which do not exist, so the first card comes at frame
  // 180.
  if (StageNo == kStaffRoll && !Clearing && Frame % 90 == 0) MakeStaffCard(Frame / 90 - 2);

  const int cardTime = Card ? 2 * Card->AutoAdvance : 0;
  // The card stands for twice its auto-advance time, 240 frames for a chapter card. The test for
  // equality starts the conversation once, as Frame grows by one per tick.
  if (Card && !Clearing && Frame == cardTime) {
    if (actor) actor->ShowEventLine(0);
    ScriptStarted = 1;
  }
  if (ScriptStarted && Card && Frame >= cardTime && !Clearing) {
    // CardFade rises 0, 2, 4 and so on, so the alpha falls from 255 to 1 in 128 ticks. At 256 the
    // card is released, and the null pointer ends this step for good.
    if (255 - CardFade <= 0) {
      Card->Release();
      Card = nullptr;
    } else {
      Card->SetAlpha(255 - CardFade);
    }
    CardFade += 2;
  }

  // The index must go beyond the number of lines: with 10 lines, 10 is not yet the end and 11 is.
  const bool over = actor && actor->LineIndex > static_cast<int>(actor->EventLines.size());
  if (over && !Clearing && ScriptStarted) {
    // Frame now counts the end sequence: the fade begins at 30 and the switch comes at 90, or at
    // 300 and 360 in the staff roll. Clearing stops this block from running again and holds back
    // further cards.
    Frame = 1;
    Clearing = 1;
    actor->Frozen = 1;
  }

  const int wait = StageNo == kStaffRoll ? kStaffWait : 0;
  if (Clearing && Frame == wait + kFadeStart) {
    Fade = new CScreen(9);
    if (Fade) Fade->SetFade(kFadeFrames, kToBlack);
  }
  if (Clearing && Frame >= wait + kSwitchFrame) {
    int next = NextStage();
    if (next < 0) {
      qm::LogLine("event stage " + std::to_string(StageNo) +
                  " ended without a choice that routes it; going to the title screen");
      next = game->FirstTitle;
    }
    game->MarkEventSeen(StageNo);
    // The route question is settled: chapter 6 leads on to chapter 7 from now on.
    if (StageNo == 22) game->MarkEventSeen(17);
    // After this call actor, Card and Fade point to destroyed tasks, so the lines below must not
    // use them.
    if (game->Tasks) game->Tasks->DeleteAll();
    game->ReleaseAllFontTex();
    game->EventsEnabled = 1;
    // Events 26 and 27 leave their music on, and the next event's Init does not restart it.
    if (StageNo != 26 && StageNo != kStaffRoll) game->StopBGM();
    game->ChangeStage(next);
  }
  return false;
}

bool CStageEvent::Move(const SKeyState& keys) {
  CACTGame* game = g_game;
  CPlayerPZL* actor = Actor();

  // Once "はい" has started the switch to the title, the stage is leaving: no menu
  // opens over the fade, and the actor stays frozen until the switch.
  const bool switching = Fade && Fade->SwitchOnEnd;
  // The key is ignored while the conversation shows a choice, in the staff roll and during a
  // switch to the title.
  if (Pressed(keys, kButtonMenu) && !(actor && actor->ChoiceMenu) && StageNo != kStaffRoll &&
      !switching) {
    // A second press closes whichever menu is open and lets the actor go on.
    Paused = !Paused;
    if (Paused) {
      g_pauseAnswer = 0;
      game->PlaySE(game->SE12);
      Menu = MakePauseMenu();
      if (Menu) Menu->Ready = 1;
      if (actor) actor->Frozen = 1;
    } else {
      if (actor) actor->Frozen = 0;
      ReleaseMenu(Menu);
      ReleaseMenu(SubMenu);
    }
  }

  if (Paused && !Clearing && Menu && !Menu->Decided && !SubMenu) {
    if (Pressed(keys, kButtonDecide)) {
      game->PlaySE(game->SE6);
      g_pauseAnswer = Menu->GetCursor();
      if (g_pauseAnswer == 0) {
        ReleaseMenu(Menu);
        // The return below ends this tick, so the press that opened the question cannot also
        // answer it.
        SubMenu = MakeQuestion("タイトルに戻ります@nよろしいですか？", 24);
      } else if (g_pauseAnswer == 1) {
        Paused = 0;
        ReleaseMenu(Menu);
        if (actor) {
          // The key that closed the menu does not reach the conversation.
          actor->Frozen = 1;
          // A longer countdown already running is kept: 8 stays 8, while 0 becomes 5.
          actor->FreezeCountdown = std::max(actor->FreezeCountdown, 5);
        }
      }
    }
    if (CursorPressed(keys)) game->PlaySE(game->SE8);
    return true;
  }

  if (Paused && !Clearing && SubMenu && !SubMenu->Decided) {
    if (Pressed(keys, kButtonDecide)) {
      game->PlaySE(game->SE6);
      const int answer = SubMenu->GetCursor();
      if (answer == 0 && g_pauseAnswer == 0) {
        // The actor is frozen so the conversation cannot advance during the switch. Clearing
        // Paused keeps this branch from running again, so a second press does not start another
        // switch.
        GoToStage(game->FirstTitle, 15);
        if (actor) actor->Frozen = 1;
        Paused = 0;
      } else if (answer == 1) {
        ReleaseMenu(SubMenu);
        Menu = MakePauseMenu();
        if (Menu) Menu->SetCursor(g_pauseAnswer);
      }
    }
    if (CursorPressed(keys)) game->PlaySE(game->SE8);
    return true;
  }

  // Reached when no menu has returned above, so Frame stands still while a menu waits for an
  // answer.
  if (!Play(keys)) ++Frame;
  return true;
}
