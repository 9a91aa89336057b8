#include "story/stage_title.h"

#include <algorithm>

#include "game/act_game.h"
#include "game/color.h"
#include "game/screen.h"
#include "platform/log.h"
#include "story/story_keys.h"
#include "ui/background.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

// The stage the chosen game starts in, kept from the choice to the end of the fade.
int g_titleTarget = 0;

constexpr int kFadeFrames = 32;
// No input before this tick of a visit.
constexpr int kFirstInputTick = 10;
constexpr int kBackgroundTexture = 4;
constexpr int kOverlayTexture = 53;

}  // namespace

CStageTitle::CStageTitle() { Name = "タイトル"; }

void CStageTitle::Init() {
  g_game->ReleaseAllFontTex();
  CreateMenu();
  OptionMenu = nullptr;
  KeyMenu = nullptr;
  ButtonColumn = nullptr;
  MusicText = nullptr;
  SoundText = nullptr;

  CreditText = new CText(320, 448, 32, "2_0_2_5_　Q_u_i_l_l_m_e_r_e_ _P_r_o_j_e_c_t_", 1, 6, 2);
  if (CreditText) CreditText->Recenter();

  Background = new CBackGround();
  if (Background) {
    Background->Texture = GameTexture(kBackgroundTexture);
    Background->SetSize(1024.0f, 1024.0f);
    Background->SetPos(0.0f, 0.0f);
    Background->SetColor(SColor(0xFFC0C0C0));
    // The screen ripples.
    Background->Wave = 1;
  }
  // Created later on the same layer, so it draws over the background.
  Overlay = new CBackGround();
  if (Overlay) {
    Overlay->Texture = GameTexture(kOverlayTexture);
    Overlay->SetSize(1024.0f, 1024.0f);
    Overlay->SetPos(0.0f, 0.0f);
    Overlay->SetColor(SColor(kOpaqueWhite));
  }
  Plate = new CScreen(9);

  Counter = 0;
  Leaving = 0;
  chosen_ = kNewGame;
  Notice.Forget();
  held_ = false;
  Name = "タイトル";
  static constexpr int32_t kRowToSlot[6] = {0, 1, 2, 4, 5, 3};
  std::copy(std::begin(kRowToSlot), std::end(kRowToSlot), RowToSlot);
}

void CStageTitle::CreateMenu() {
  TitleMenu = new CMenu(0, 272, 24, 8, 6, 0);
  CMenu* menu = TitleMenu;
  if (menu)
    menu->AddItems(1, 2, 5, "最初から始める", "続きから始める", "中断から始める", "オプション",
                   "終了");
  CACTGame* game = g_game;
  // Read on every build, so a save or a suspend made since shows at once.
  if (!game->LoadSaveData()) {
    if (menu) menu->DisableItems(2, kContinue, kResume);
  } else if (game->Suspended.Chapter == -1) {
    if (menu) menu->DisableItems(1, kResume);
  }
  if (menu) menu->CenterItems(0);
}

bool CStageTitle::Move(const SKeyState& keys) {
  CACTGame* game = g_game;
  if (!Leaving && Counter == 0) {
    // The log then holds the tables as this visit reads them.
    game->LoadTables();
    if (Plate) Plate->SetFade(kFadeFrames, CScreen::kFadeOut);
  }
  ++Counter;

  if (Leaving) {
    if (Counter >= kFadeFrames) StartChosenGame();
    return true;
  }
  if (Notice.TakesTick(keys)) {
    HoldMenus(true);
    return true;
  }
  if (held_) HoldMenus(false);
  if (Counter < kFirstInputTick) return true;

  if (TitleMenu) TitleMenu->Ready = 1;

  if (Pressed(keys, kButtonDecide) && TitleMenu) {
    game->PlaySE(game->SE6);
    const int item = TitleMenu->GetCursor();
    if (item == kNewGame || item == kContinue || item == kResume) {
      chosen_ = item;
      Leaving = 1;
      if (Plate) {
        Plate->FadeCounter = 0;
        Plate->SetFade(kFadeFrames, CScreen::kFadeIn);
      }
      Counter = 0;
      g_titleTarget = game->FirstEvent;
    } else if (item == kOptions) {
      TitleMenu->Release();
      delete TitleMenu;
      TitleMenu = nullptr;
      CreateOptionMenu();
      return true;
    } else if (TitleMenu->IsLastSelected()) {
      // The main loop ends after this pass.
      game->QuitRequest = 1;
    }
  }

  if (!TitleMenu && !Leaving) {
    if (!MoveOptions(keys)) return true;
    if (!MoveKeyConfig(keys)) return true;
  }

  if (Pressed(keys, KEY_DOWN)) {
    game->PlaySE(game->SE8);
  } else if (Pressed(keys, KEY_UP)) {
    game->PlaySE(game->SE8);
  }
  return true;
}

void CStageTitle::StartChosenGame() {
  CACTGame* game = g_game;
  auto selectOf = [game](int chapter) {
    return game->FirstSelect + std::clamp(chapter, 0, kChapterCount - 1);
  };
  switch (chosen_) {
    case kNewGame:
      // Nothing is written: quitting before the first save keeps the old file.
      CACTGame::InitSaveData(game->Progress);
      CACTGame::InitSaveData(game->Suspended);
      game->Suspended.Chapter = -1;
      break;
    case kContinue:
      g_titleTarget = selectOf(game->Progress.Chapter);
      break;
    case kResume:
      // The suspended game leaves the file only now: quitting during the fade keeps it.
      if (!TakeSuspendedGame()) {
        ComeBack();
        return;
      }
      game->Continues = game->Suspended.ContinuesLeft;
      g_titleTarget = selectOf(game->Progress.Chapter);
      break;
    default:
      break;
  }
  game->EventsEnabled = 1;
  game->SetStage(g_titleTarget);
  game->StageRunning = 1;
  game->Start();
}

void CStageTitle::ComeBack() {
  Leaving = 0;
  chosen_ = kNewGame;
  // The fade-in starts over, as on the first tick of a visit.
  Counter = 1;
  if (Plate) {
    Plate->FadeCounter = 0;
    Plate->SetFade(kFadeFrames, CScreen::kFadeOut);
  }
  // The game to resume is still in the file, so the menu offers it again, under the
  // cursor.
  if (TitleMenu) {
    TitleMenu->Release();
    delete TitleMenu;
  }
  CreateMenu();
  if (TitleMenu && std::find(TitleMenu->Disabled.begin(), TitleMenu->Disabled.end(), kResume) ==
                       TitleMenu->Disabled.end())
    TitleMenu->SetCursor(kResume);
  ShowNotice("中断から始められませんでした");
}

void CStageTitle::ShowNotice(const char* message) {
  Notice.Show(message);
  HoldMenus(true);
}

void CStageTitle::HoldMenus(bool hold) {
  held_ = hold;
  for (CMenu* menu : {TitleMenu, OptionMenu, KeyMenu}) {
    if (!menu) continue;
    if (hold) {
      menu->Ready = 0;
      // A key that was decided as the write failed stays open for another try.
      menu->Decided = 0;
    } else if (menu->InputDelay == 0) {
      menu->Ready = 1;
    }
  }
}

bool CStageTitle::TakeSuspendedGame() {
  CACTGame* game = g_game;
  // Progress and the suspended game trade places; each keeps its continues.
  SSaveData progress = game->Progress;
  SSaveData suspended = game->Suspended;
  CACTGame::CopySaveData(game->Suspended, progress);
  CACTGame::CopySaveData(game->Progress, suspended);
  // The file then holds no suspended game: its second record has chapter -1.
  SSaveData none = suspended;
  none.Chapter = -1;
  if (!game->WriteSaveData(suspended, none)) {
    qm::LogLine(
        "title: the suspended game could not be taken out of the save file; it waits there");
    return false;
  }
  game->Progress = progress;
  game->Suspended = suspended;
  return true;
}
