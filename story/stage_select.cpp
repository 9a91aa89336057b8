#include "story/stage_select.h"

#include <string>

#include "game/act_game.h"
#include "game/screen.h"
#include "platform/log.h"
#include "puzzle/player_pzl.h"
#include "story/story_keys.h"
#include "ui/background.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

constexpr int kRowSave = 5;
constexpr int kFirstRowLocked = 5;
constexpr int kStageFade = 15;
constexpr int kEventFade = 30;
constexpr int kCheckpointContinues = 30;
constexpr int kSelectTrack = 5;

// "S_T_A_G_E_3_-_2_" with every digit followed by "_".
std::string StageRowText(int chapter, int stage, bool cleared) {
  std::string text = "S_T_A_G_E_";
  // Both numbers come in counted from 0, so chapter 2, stage 1 gives the row shown above.
  for (char digit : std::to_string(chapter + 1)) text += std::string(1, digit) + "_";
  text += "-_";
  for (char digit : std::to_string(stage + 1)) text += std::string(1, digit) + "_";
  if (cleared) text += "★";
  return text;
}

SKeyState WithoutMenuButton(const SKeyState& keys) {
  SKeyState masked = keys;
  masked.State[kButtonMenu] = KEYSTATE_UP;
  masked.Down[kButtonMenu] = 0;
  return masked;
}

}  // namespace

CStageSelect::CStageSelect(int chapter) : CStageEvent(chapter) {
  StageNo = chapter;
  Name = NumberedName("セレクト", chapter);
}

// Counted from 0: the rows of these two chapters read 5 and 8.
bool CStageSelect::IsChapterWithoutSaving(int chapter) { return chapter == 4 || chapter == 7; }

bool CStageSelect::Cleared(int chapter) const {
  return CACTGame::IsChapterCleared(chapter, g_game->Progress);
}

void CStageSelect::Init() {
  CACTGame* game = g_game;
  game->LoadKeyConfig(true);
  game->ReleaseAllFontTex();
  BeginVisit();
  PuzzlePlayer = nullptr;
  Card = nullptr;
  ScriptStarted = 0;
  Fade = new CScreen(3);

  CPlayerPZL* actor = MakeActor();
  if (actor) actor->Ghost = 1;

  Backgrounds.clear();
  CBackGround* background = new CBackGround(0, 0, 1.0f, 5, 4);
  if (background) {
    background->Wave = 1;
    Backgrounds.push_back(background);
  }

  Clearing = 0;
  if (!game->IsMusicPlaying()) {
    game->PlayBGM(kSelectTrack);
    game->ApplyMusicVolume();
  }
  Paused = 0;
  Frame = 0;

  BuildChapterMenu();
  SaveConfirm = nullptr;
  EntryConfirm = nullptr;
  BackConfirm = nullptr;
  Notice.Forget();
}

void CStageSelect::BuildChapterMenu() {
  const SSaveData& progress = g_game->Progress;
  const int c = Chapter();
  ChapterMenu = new CMenu(252, 56, 32, 16, 9, 0);
  // Set before the null check, because Save and the question's wording depend on it as well as the
  // row text.
  Suspend = IsChapterWithoutSaving(c) && !Cleared(c);
  if (!ChapterMenu) return;
  CMenu* menu = ChapterMenu;
  const bool inChapter = c >= 0 && c < kChapterCount;
  for (int k = 0; k < kStagesPerChapter; ++k) {
    const bool cleared = inChapter && progress.Cleared[c * kStagesPerChapter + k] != 0;
    const std::string text = StageRowText(c, k, cleared);
    menu->AddItems(1, 2, 1, text.c_str());
    // The last two chapters open one stage after the other.
    if ((c == 7 || c == 8) && k >= 1 && progress.Cleared[c * kStagesPerChapter + k - 1] != 1)
      menu->DisableItems(1, k);
  }
  menu->AddItems(1, 2, 1, Suspend ? "中断する" : "セーブ");
  // Move works out these positions again by itself, so a row added or moved here must be changed
  // there too.
  if (c > 0) menu->AddItems(1, 2, 1, "前の章に戻る");
  if (Cleared(c)) menu->AddItems(1, 2, 1, "次の章に進む");
  // The screen acts on these rows itself; the menu must not freeze on them.
  for (int row = kFirstRowLocked; row < static_cast<int>(menu->Items.size()); ++row)
    menu->Lock(1, row);
  menu->Ready = 1;
}

void CStageSelect::OpenConfirm(CMenu*& confirm, const char* message, int size) {
  Paused = 1;
  confirm = MakeQuestion(message, size);
}

void CStageSelect::CloseConfirm(CMenu*& confirm) {
  Paused = 0;
  ReleaseMenu(confirm);
}

bool CStageSelect::Answered(const SKeyState& keys, CMenu* confirm, bool& yes, bool soundYes) {
  CACTGame* game = g_game;
  if (CursorPressed(keys)) game->PlaySE(game->SE8);
  if (!Pressed(keys, kButtonDecide)) return false;
  // Row 0 is "はい". The caller's yes is written only when key 4 was pressed; otherwise it keeps its
  // value.
  yes = confirm->GetCursor() == 0;
  if (!yes) {
    game->PlaySE(game->SE6);
  } else if (soundYes) {
    game->PlaySE(game->SE14);
  }
  return true;
}

bool CStageSelect::Save() {
  CACTGame* game = g_game;
  const int c = Chapter();
  if (!Suspend) {
    if (game->SaveProgress(c)) return true;
    qm::LogLine("chapter select: the game could not be saved; it goes on unsaved");
    return false;
  }
  // The suspended game goes second; the title screen's resume takes it from there.
  SSaveData suspended = game->Progress;
  suspended.ContinuesLeft = game->Continues;
  suspended.Chapter = c;
  // The first record is what "continue" gives: the checkpoint. A game continued from
  // the file a resume left holds it with chapter -1, which no progress record may have;
  // that game was continued in the checkpoint's own chapter, this one.
  SSaveData checkpoint = game->Suspended;
  if (checkpoint.Chapter < 0) checkpoint.Chapter = c;
  if (!game->WriteSaveData(checkpoint, suspended)) {
    qm::LogLine("chapter select: the game could not be suspended; it stays in play");
    return false;
  }
  game->Suspended = checkpoint;
  game->Progress = suspended;
  return true;
}

void CStageSelect::MakeCheckpoint() {
  CACTGame* game = g_game;
  CACTGame::CopySaveData(game->Progress, game->Suspended);
  game->Continues = kCheckpointContinues;
}

void CStageSelect::GoToNextChapter() {
  const SSaveData& progress = g_game->Progress;
  auto seen = [&progress](int event) { return progress.EventSeen[event] != 0; };
  // By chapter: the event that opens the next one, the first time.
  static constexpr int kNextEvent[] = {1, 3, 5, 8, 10, 13, -1, 24, 26};
  const int c = Chapter();
  switch (c) {
    // With no Route flag set, event 15 opens whether or not it has been seen. With one set, event
    // 17 opens until it has been seen, and after that the select of chapter 7.
    case 6: {
      const bool anyRoute = progress.Route[0] || progress.Route[1] || progress.Route[2];
      if (!anyRoute) {
        GoToStage(EventStage(15), kEventFade);
      } else if (!seen(17)) {
        GoToStage(EventStage(17), kEventFade);
      } else {
        GoToStage(SelectStage(7), kStageFade);
      }
      // Chapter 7 cannot be saved until it is cleared, so the progress is set aside before it
      // begins.
      if (!Cleared(7)) MakeCheckpoint();
      break;
    }
    case 8:
      // Unlike the default case, this opens the event even when it has been seen.
      GoToStage(EventStage(26), kEventFade);
      break;
    default:
      // Guards the table below, which has entries for 0 to 8 only. Its -1 for chapter 6 is not
      // reached, as that chapter has its own case.
      if (c < 0 || c > 8) break;
      // From chapter 2, for example, event 5 opens while it is unseen, and later the select of
      // chapter 3.
      if (!seen(kNextEvent[c])) {
        GoToStage(EventStage(kNextEvent[c]), kEventFade);
      } else {
        GoToStage(SelectStage(c + 1), kStageFade);
      }
      break;
  }
}

bool CStageSelect::Move(const SKeyState& keys) {
  CACTGame* game = g_game;
  const int c = Chapter();
  const bool anyConfirm = SaveConfirm || EntryConfirm || BackConfirm || Notice.Shown();
  if (ChapterMenu) ChapterMenu->Ready = !(Menu || SubMenu || anyConfirm);

  // The notice of a failed save holds the screen, paused, until it goes.
  if (Notice.TakesTick(keys)) {
    if (!Notice.Shown()) Paused = 0;
    return CStageEvent::Move(WithoutMenuButton(keys));
  }

  if (!Paused) {
    if (Pressed(keys, kButtonDecide) && ChapterMenu) {
      game->PlaySE(game->SE6);
      const int row = ChapterMenu->GetCursor();
      const int rowBack = c > 0 ? 6 : -1;
      const int rowNext = c > 0 ? 7 : 6;
      if (row >= 0 && row < kStagesPerChapter) {
        game->StopBGM();
        GoToStage(PuzzleStage(c * kStagesPerChapter + row), kStageFade);
      } else if (row == kRowSave) {
        OpenConfirm(SaveConfirm,
                    Suspend ? "ゲームを中断してタイトルに戻ります@nよろしいですか？"
                            : "現在の状態をセーブします@nよろしいですか？",
                    24);
        return true;
      } else if (row == rowBack) {
        if (IsChapterWithoutSaving(c) && !Cleared(c)) {
          OpenConfirm(BackConfirm,
                      "前の章に戻ると、ステージのクリア記録が失われます@n"
                      "また、コンティニュー可能回数も元に戻ります@nよろしいですか？",
                      24);
          return true;
        }
        GoToStage(SelectStage(c - 1), kStageFade);
      } else if (row == rowNext) {
        if (c == 3 && !Cleared(4)) {
          OpenConfirm(EntryConfirm,
                      "次の章では、章をクリアするまでセーブできず、@n"
                      "コンティニューすることができません（中断はできます）@n"
                      "一度セーブされることをおすすめします@n先に進みますか？",
                      20);
          return true;
        }
        if (Cleared(c)) GoToNextChapter();
      }
    }
    if (CursorPressed(keys)) game->PlaySE(game->SE8);
  }

  bool yes = false;
  if (Paused && SaveConfirm && !SaveConfirm->Decided && Answered(keys, SaveConfirm, yes, false)) {
    bool failed = false;
    if (yes) {
      // The write comes first: a failed one must neither sound like a save nor lose
      // the game in play by leaving for the title.
      failed = !Save();
      if (failed) {
        game->PlaySE(game->SE6);
      } else {
        game->PlaySE(game->SE14);
        if (Suspend) {
          game->ChangeStage(game->FirstTitle);
          game->StopBGM();
          return true;
        }
      }
    }
    CloseConfirm(SaveConfirm);
    if (failed) {
      // Told where the player looks, or a failed save would pass for a good one.
      Paused = 1;
      Notice.Show(Suspend ? "中断できませんでした" : "セーブできませんでした");
    }
  }

  if (Paused && EntryConfirm && !EntryConfirm->Decided && Answered(keys, EntryConfirm, yes, true)) {
    if (yes && Cleared(3)) {
      if (!game->Progress.EventSeen[8]) {
        GoToStage(EventStage(8), kEventFade);
      } else {
        GoToStage(SelectStage(4), kStageFade);
      }
      MakeCheckpoint();
    }
    CloseConfirm(EntryConfirm);
  }

  if (Paused && BackConfirm && !BackConfirm->Decided && Answered(keys, BackConfirm, yes, true)) {
    if (yes) {
      game->ResetChapterFlags(c);
      GoToStage(SelectStage(c - 1), kStageFade);
    }
    CloseConfirm(BackConfirm);
  }

  // The pause menu stays shut while a question of this screen waits for its answer,
  // so that closing it cannot leave the question on screen unpaused.
  if (SaveConfirm || EntryConfirm || BackConfirm || Notice.Shown())
    return CStageEvent::Move(WithoutMenuButton(keys));
  return CStageEvent::Move(keys);
}

bool CStageSelect::Play(const SKeyState& /*keys*/) { return false; }
