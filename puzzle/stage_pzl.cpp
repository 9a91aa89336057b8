/*
 * Runs one puzzle stage from its record to the change to the next stage. Load turns the record's
 * lines into the chip and object layers and the start values, and Init then builds the tasks that
 * play on them. Move is the tick: it steers the camera and zoom, serves the pause menus and, when
 * no menu has taken the tick, calls Play, which starts and times the clear sequence. Zoom changes
 * go through a shared run that StartZoomRun arms and RunZoom advances once per tick. The player,
 * menus, banners and screens are raw pointers to tasks, so they must not be followed once the task
 * list has been emptied.
 */
#include "puzzle/stage_pzl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/input.h"
#include "engine/music.h"
#include "engine/table.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/buttons.h"
#include "game/event.h"
#include "game/map_data.h"
#include "game/record_values.h"
#include "game/screen.h"
#include "platform/log.h"
#include "platform/numbers.h"
#include "puzzle/goal.h"
#include "puzzle/map_chip.h"
#include "puzzle/player_pzl.h"
#include "puzzle/status_pzl.h"
#include "ui/background.h"
#include "ui/event_graphic.h"
#include "ui/menu.h"
#include "ui/text.h"

using record_values::At;
using record_values::FloatAt;
using record_values::IntAt;

namespace {

// Buttons of the puzzle game.
constexpr int kButtonUp = KEY_UP;
constexpr int kButtonDown = KEY_DOWN;
constexpr int kButtonDecide = KEY_Z;
constexpr int kButtonZoomIn = KEY_X;
constexpr int kButtonZoomOut = KEY_C;
constexpr int kButtonMenu = KEY_A;
constexpr int kButtonModeChange = KEY_D;

// Compared with <=, so the intro covers counter values 0 to 120 and the counter then rests at 121
// until Init clears it.
constexpr int kIntroLast = 120;
constexpr int kBannerFadeTick = 60;
// One run of the zoom keys therefore changes the zoom by 10 * 0.01 = 0.1.
constexpr int kZoomRunSteps = 10;
constexpr float kZoomKeyStep = 0.01f;
constexpr float kWarpZoomStep = 0.02f;
constexpr float kClearZoomStep = 0.05f;
constexpr float kZoomMin = 0.2f;
constexpr float kZoomMax = 2.0f;
constexpr float kZoomMargin = 0.001f;
constexpr int kSwitchFade = 15;
constexpr int kChapterContinues = 30;

constexpr int kStageTexture = 13;
constexpr int kClearBannerTexture = 16;         // "TXT1"
constexpr int kStartBannerTexture = 17;         // "TXT2"
constexpr int kModePictures[3] = {14, 15, 46};  // "frame_m", "frame_s", "frame_k"
constexpr int kCursorFirstCell = 18;

// Pause-menu items, by the pause choice.
enum { kChoiceRetry = 0, kChoiceSelect = 1, kChoiceTitle = 2, kChoiceResume = 3 };

// Clear frames.
constexpr int kFlashOn = 10;
constexpr int kBanner = 25;
constexpr int kRecord = 175;
// Needs Ending as well: outside replay mode an ordinary clear has left at 190, before this frame
// comes.
constexpr int kWhitePlate = 270;
constexpr int kLeave = 190;
constexpr int kLeaveEnding = 330;
constexpr int kLastStage = 44;
constexpr int kEndingEvent = 26;
constexpr int kWhiteFadeFrames = 120;

// Five stages to a chapter, both counted from 0: stage 24 is chapter 4, and 24 % 5 = 4 is its
// place there.
int Chapter(int stageNo) { return stageNo / 5; }

// The chapters where continues are counted.
bool CountsContinues(int chapter) { return chapter == 4 || chapter == 7; }

// The bonus event a stage's special item opens, by route.
struct SBonusRoute {
  int stage;
  // An offset for EventStage, not a stage number.
  int event;
};
// BonusRoute is an index into this table, or -1 for none. The size 3 is also written out in Play's
// search loop and in its test on leaving, so a new row means changing those too.
constexpr SBonusRoute kBonusRoutes[3] = {{14, 6}, {24, 11}, {34, 16}};

// Takes the pointer by reference so that the caller's member becomes null; Move picks its menu
// branch by which of the two is set. A null menu is accepted, which lets ClosePauseMenus call it
// for both.
void ReleaseMenu(CMenu*& menu) {
  if (!menu) return;
  menu->Release();
  delete menu;
  menu = nullptr;
}

// The pixel of a tile's top-left corner, held inside int.
int TilePixel(float tile) {
  // The product is formed in 64 bits because it can pass int: tile 100,000,000 gives
  // 3,200,000,000, which is then held at INT_MAX.
  const int64_t pixel = static_cast<int64_t>(qm::TruncSaturating(tile)) * 32;
  return static_cast<int>(std::clamp<int64_t>(pixel, INT_MIN, INT_MAX));
}

// Line i as "x,y". A missing line or value reads as 0, so a short record yields (0, 0) and not a
// failure.
SVector2 PairAt(const std::vector<std::string>& lines, size_t i) {
  const std::vector<std::string> values = Split(At(lines, i), ",");
  return SVector2{FloatAt(values, 0), FloatAt(values, 1)};
}

}  // namespace

CStagePZL::CStagePZL(int stageNo) : CStageMap(stageNo) {
  StageNo = stageNo;
  Name = NumberedName("S_t_a_g_e_", stageNo);
}

void CStagePZL::Load(std::vector<std::string> lines) {
  // Every visit starts from its record alone: no cell of an earlier visit stays.
  ChipLayer = CMapLayer();
  ObjectLayer = CMapLayer();
  // Line 0 is the record's "#" line; nothing of it is used.
  size_t line = 1;
  MapIndex = IntAt(lines, line++);
  ++line;  // free text
  MapSize = PairAt(lines, line++);
  const int width = qm::TruncSaturating(MapSize.x);
  const int height = qm::TruncSaturating(MapSize.y);
  ChipLayer.SetSize(width, height);
  ScrollSpeed = PairAt(lines, line++);
  PlayerRow = IntAt(lines, line++);
  StartTile = PairAt(lines, line++);
  GoalTile = PairAt(lines, line++);
  Charges = IntAt(lines, line++);

  // The backgrounds of an earlier visit went with its tasks.
  Backgrounds.clear();
  ItemRecords.clear();
  if (line < lines.size()) {
    for (const std::string& definition : Split(lines[line], "/")) {
      // Creating a task gives null when the pool has no free slot, hence the tests after new here
      // and below.
      if (auto* background = new CBackGround(definition)) Backgrounds.push_back(background);
    }
  }
  // Stepped over even if the record ended earlier, so the grid index does not depend on the
  // backgrounds. With 20 rows the check below wants at least 31 lines; the item line is not
  // counted in it.
  ++line;

  // A record shorter than its grid has no object or placement line; its missing rows
  // and values leave their cells as they were.
  if (lines.size() < line + static_cast<size_t>(height > 0 ? height : 0) + 1)
    qm::LogLine(Name + ": the record has " + std::to_string(lines.size()) +
                " lines, fewer than its " + std::to_string(height) + " grid rows and object line");
  for (int r = 0; r < height && line < lines.size(); ++r, ++line) {
    const std::vector<std::string> values = Split(lines[line], ",");
    if (values.size() < static_cast<size_t>(width > 0 ? width : 0))
      qm::LogLine(Name + ": grid row " + std::to_string(r) + " holds " +
                  std::to_string(values.size()) + " of its " + std::to_string(width) + " values");
    // Values beyond the map's width are ignored, and numbers of 0 or less leave the cell empty.
    for (int c = 0; c < width && static_cast<size_t>(c) < values.size(); ++c) {
      const int chip = qm::AtoiSaturating(values[c]);
      if (chip > 0) ChipLayer.SetCell(c, r, chip);
    }
  }
  if (line < lines.size()) {
    for (const std::string& piece : Split(lines[line], "/")) {
      // A piece is column, row, then the cell's list: "3,5,2,7,0" stores {2, 7, 0} in cell (3, 5).
      const std::vector<std::string> values = Split(piece, ",");
      if (values.size() < 2) {
        qm::LogLine(Name + ": object \"" + piece + "\" names no cell; skipped");
        continue;
      }
      std::vector<int> list;
      // The size test above keeps this unsigned subtraction from wrapping round.
      list.reserve(values.size() - 2);
      for (size_t i = 2; i < values.size(); ++i) list.push_back(qm::AtoiSaturating(values[i]));
      ObjectLayer.SetCell(qm::AtoiSaturating(values[0]), qm::AtoiSaturating(values[1]), list);
    }
  }
  ++line;

  if (line < lines.size()) {
    for (const std::string& piece : Split(lines[line], "/"))
      ItemRecords.push_back(std::make_unique<CEvent>(piece));
  }
}

// The order matters. Load comes first because the start tile, charges, map index and grid size are
// taken from it; the player comes before the cursor, which copies its position, and before the
// chips, which keep the address of its ScrollOffset. The old task pointers are set to null, not
// deleted, since the task list owns the tasks.
void CStagePZL::Init() {
  BeginVisit();
  PuzzlePlayer = nullptr;
  CameraCursor = nullptr;
  JemList = nullptr;
  StatusPanel = nullptr;
  ModePicture = nullptr;
  StartBand = nullptr;
  StartBanner = nullptr;
  ClearFlash = nullptr;
  CACTGame* game = g_game;

  const Table& table = game->StagePZLTable;
  if (StageNo >= 0 && static_cast<size_t>(StageNo) < table.size()) {
    Load(table[StageNo]);
  } else {
    qm::LogLine(Name + ": there is no puzzle-stage record " + std::to_string(StageNo));
    // An empty record still resets every field: the map becomes 0 x 0, so no chip is placed and
    // nothing of an earlier visit remains.
    Load({});
  }
  game->LoadKeyConfig(true);
  game->ReleaseAllFontTex();
  Menu = nullptr;
  SubMenu = nullptr;

  // Replaces the row Load read from the record. ModeOfStage returns only 0, 1 or 2, and the code
  // below relies on that: the row is cast to size_t without a sign test and indexes the three mode
  // pictures unchecked.
  PlayerRow = ModeOfStage(StageNo);
  const Table& players = game->PlayerTable;
  if (static_cast<size_t>(PlayerRow) < players.size()) {
    PuzzlePlayer = new CPlayerPZL(players[PlayerRow]);
  } else {
    // Without its row the stage is still playable with the plain 32 x 32 character.
    qm::LogLine(Name + ": Player.bin has no row " + std::to_string(PlayerRow));
    PuzzlePlayer = new CPlayerPZL();
  }
  CPlayerPZL* player = PuzzlePlayer;
  if (!player) qm::LogLine(Name + ": no task slot for the player");

  const int chapter = Chapter(StageNo);
  if (player) {
    // Stages 25 to 29 are chapter 5; the aura is set there while the count of cleared stages is 3
    // or less.
    const bool shadowedChapter = StageNo >= 25 && StageNo <= 29 &&
                                 CSaveRecords::CountClearedInChapter(chapter, game->Progress) <= 3;
    if (shadowedChapter || StageNo == 40 || StageNo == 41) player->Aura = 1;
    // Lifts the sprite so that the top of its hit box, not of its picture, lies on the tile. For
    // start row 5 and a hit box starting 16 pixels down, y is 160 - 16 = 144.
    player->SetPos(
        static_cast<float>(TilePixel(StartTile.x)),
        static_cast<float>(TilePixel(StartTile.y)) - static_cast<float>(player->HitRect.top));
    player->BreakCharges = Charges;
    game->ViewCenter = SVector2{player->Pos.x, player->Pos.y};

    if (auto* cursor = new CPlayerPZL()) {
      CameraCursor = cursor;
      cursor->SetPos(player->Pos.x, player->Pos.y + 16.0f);
      cursor->SetSize(32.0f, 32.0f);
      cursor->SetColor(SColor(kOpaqueWhite));
      cursor->SetAlpha(0);
      cursor->HitRect = SHitRect{0, 0, 32, 32};
      // Frozen, like the alpha of 0 above, is the state of a cursor that is not in control. Move
      // flips both rather than setting them, so they must agree with CursorControl being 0 when
      // the visit starts.
      cursor->Frozen = 1;
      cursor->Ghost = 1;
      cursor->Texture = GameTexture(kStageTexture);
      cursor->SetUV(64.0f, 32.0f);
      static constexpr int kCursorFrames[3] = {8, 8, 8};
      cursor->Anim = std::make_unique<CAnimation>(kStageTexture, kCursorFirstCell, true, false, 3,
                                                  kCursorFrames, 3);
    }
  }
  game->CursorControl = 0;

  StatusPanel = new CStatusPZL(480, 16, PlayerRow);
  ModePicture = new CEventGraphic(kModePictures[PlayerRow], 0);
  JemList = new CJemList(player, 480, 48);

  MapData = nullptr;
  if (MapIndex >= 0 && static_cast<size_t>(MapIndex) < game->MapDefs.size())
    MapData = game->MapDefs[MapIndex];
  // The grid Load built.
  const auto [width, height] = ChipLayer.GetSize();
  if (!MapData) {
    qm::LogLine(Name + ": there is no map definition " + std::to_string(MapIndex) +
                "; the stage has no map chips");
  } else if (player && width > 0 && height > 0) {
    // A map without rows (or columns) has no chip to place, however long its other side.
    bool full = false;
    for (int x = 0; x < width && !full; ++x) {
      for (int y = 0; y < height && !full; ++y) {
        // The chips keep the addresses of the stage's layers and records, so these must stay as
        // Load left them for as long as the chips live.
        full = !new CMapChipPZL(MapData, &ChipLayer, &ObjectLayer, &EnemyRecords, &ItemRecords, x,
                                y, &player->ScrollOffset, width, height);
      }
    }
    // A map of more tiles than the pool holds stops at the first chip without a slot.
    if (full) qm::LogLine(Name + ": the task pool is full; the rest of the map is left out");
  }
  new CGoal(TilePixel(GoalTile.x), TilePixel(GoalTile.y));
  Clearing = 0;

  // Music that is already playing is left alone. A retry does not stop it and so keeps its track,
  // while leaving for the chapter select or the title does. Chapters 0 to 4 use track 1, 5 and 6
  // track 3, later ones track 0.
  if (!game->IsMusicPlaying()) {
    game->PlayBGM(chapter <= 4 ? 1 : chapter <= 6 ? 3 : 0);
    game->ApplyMusicVolume();
  }
  if (!game->ReplayMode) {
    game->StartInputRecording();
  } else {
    game->StartInputPlayback();
    if (!game->ReplayTable.empty()) game->LoadReplay(game->ReplayTable[0]);
  }
  Paused = 0;
  Frame = 0;

  StartBand =
      new CTextBack(224, 216, 20.0f, 0.2f, 20.0f, 2.0f, 5, kStartBannerTexture, 0, 128, 15, 0);
  StartBanner =
      new CSomeText(-12, 198, 0.5f, 4.0f, 1.0f, 1.0f, 9, kStartBannerTexture, 0, 255, 15, 0);
  IntroCounter = 0;
  ZoomRunCounter = 0;
  ZoomStep = 0.0f;
  ZoomRunOn = 0;
  // The visit opens at the smallest zoom, and the intro in Move keeps zooming in while SavedZoom
  // is not below the current value.
  game->Zoom = kZoomMin;
  Ending = 0;
  BonusRoute = -1;
}

// Arms ten steps, dropping what was left of an earlier run. Called every tick it keeps the zoom
// moving one step per tick, and nine more steps follow after the last call.
void CStagePZL::StartZoomRun(float step) {
  ZoomRunCounter = 0;
  ZoomRunOn = 1;
  ZoomStep = step;
}

// The counter ends the run; ZoomRunOn stays set. A step of 0 uses up its ticks without changing
// the zoom, which is how Move halts the run of a warp.
void CStagePZL::RunZoom() {
  if (!ZoomRunOn || ZoomRunCounter >= kZoomRunSteps) return;
  ++ZoomRunCounter;
  float& zoom = g_game->Zoom;
  if (ZoomStep > 0.0f) {
    zoom += ZoomStep;
    if (zoom > kZoomMax) zoom = kZoomMax;
  } else if (ZoomStep < 0.0f) {
    zoom += ZoomStep;
    if (zoom < kZoomMin) zoom = kZoomMin;
  }
}

// With fromPause false, on the way back from the confirmation, the menu keeps the delay and
// readiness CMenu gives it.
void CStagePZL::OpenPauseMenu(bool fromPause) {
  Menu = new CMenu(240, 304, 24, 16, 10, 1);
  if (!Menu) return;
  // The items must stand in the order of the pause choices, because the cursor position is used
  // directly as PauseChoice. The third argument is the number of items.
  Menu->AddItems(1, 2, 4, "このステージをやり直す", "ステージ選択に戻る", "タイトルに戻る",
                 "ゲームを再開する");
  Menu->RefreshItems();
  if (fromPause) {
    // Keys from its first tick on.
    Menu->InputDelay = 0;
    Menu->Ready = 1;
  }
}

void CStagePZL::ClosePauseMenus() {
  ReleaseMenu(Menu);
  ReleaseMenu(SubMenu);
}

// True only at exactly 0 continues, in chapter 4 or 7 (stages 20 to 24 and 35 to 39), and only
// until that chapter is cleared. A negative count is not out of continues.
bool CStagePZL::OutOfContinues() const {
  const int chapter = Chapter(StageNo);
  return CountsContinues(chapter) && g_game->Continues == 0 &&
         !CSaveRecords::IsChapterCleared(chapter, g_game->Progress);
}

// Builds the yes/no question for a pause choice. A retry has three wordings: refused at 0
// continues, with the remaining count where continues apply, and plain otherwise.
void CStagePZL::OpenConfirmation(int choice) {
  SubMenu = new CMenu(240, 304, 24, 16, 10, 1);
  if (!SubMenu) return;
  CACTGame* game = g_game;
  const int chapter = Chapter(StageNo);
  std::string message;
  if (choice == kChoiceRetry) {
    const int continues = game->Continues;
    if (CountsContinues(chapter) && continues >= 0 &&
        !CSaveRecords::IsChapterCleared(chapter, game->Progress)) {
      if (continues == 0) {
        message = "コンティニューすることはできません";
      } else {
        message = "このステージをやり直します@n（残りコンティニュー回数：";
        // The count is put together digit by digit, with a tens digit only from 10 on: 30 gives
        // "3_0" and 7 gives "7".
        if (continues >= 10)
          message += std::string(1, static_cast<char>('0' + continues / 10 % 10)) + "_";
        message += std::string(1, static_cast<char>('0' + continues % 10));
        message += "_回）@nよろしいですか？";
      }
    } else {
      message = "このステージをやり直します@nよろしいですか？";
    }
  } else if (choice == kChoiceSelect) {
    message = "ステージ選択に戻ります@nよろしいですか？";
  } else {
    message = "タイトルに戻ります@nよろしいですか？";
  }
  // The single item sits at cursor 0, the place of "yes" in the other menu. DecideConfirmation
  // therefore has to ask OutOfContinues again before it treats cursor 0 as consent.
  if (choice == kChoiceRetry && OutOfContinues()) {
    SubMenu->AddItems(1, 2, 1, "ゲームに戻る");
  } else {
    SubMenu->AddItems(1, 2, 2, "はい", "いいえ");
  }
  SubMenu->Message = new CText(32, 128, 24, message, 0, 10, 2);
  SubMenu->RefreshItems();
  if (SubMenu->Message) {
    SubMenu->Message->CenterLines(0);
    // Centred over the play field, not the screen.
    SubMenu->Message->MoveBy(-80.0f, 0.0f);
  }
}

// Needs an open Menu, which Move checks. The choice is stored in PauseChoice because the menu is
// deleted before the confirmation is answered.
void CStagePZL::DecidePauseMenu() {
  PlaySE(6);
  PauseChoice = Menu->GetCursor();
  if (PauseChoice >= kChoiceRetry && PauseChoice <= kChoiceTitle) {
    ReleaseMenu(Menu);
    OpenConfirmation(PauseChoice);
  } else if (PauseChoice == kChoiceResume) {
    Paused = 0;
    ReleaseMenu(Menu);
    if (PuzzlePlayer) {
      // A few still ticks, so the key that closed the menu does not walk on.
      PuzzlePlayer->Frozen = 1;
      // Only ever raises the countdown, so a longer freeze already running is not cut short.
      if (PuzzlePlayer->FreezeCountdown < 5) PuzzlePlayer->FreezeCountdown = 5;
    }
  }
}

// Needs an open SubMenu. Any cursor other than 0 means no: the pause menu is built anew with its
// cursor back on the choice that was being confirmed.
void CStagePZL::DecideConfirmation() {
  PlaySE(6);
  CACTGame* game = g_game;
  const int chapter = Chapter(StageNo);
  if (SubMenu->GetCursor() != 0) {
    ReleaseMenu(SubMenu);
    OpenPauseMenu(false);
    if (Menu) Menu->SetCursor(PauseChoice);
    return;
  }
  if (PauseChoice == kChoiceRetry && OutOfContinues()) {
    Paused = 0;
    ReleaseMenu(SubMenu);
    return;
  }
  if (PauseChoice == kChoiceRetry) {
    if (game->Continues > 0 && !CSaveRecords::IsChapterCleared(chapter, game->Progress))
      --game->Continues;
    SubMenu->Ready = 0;
    game->EventsEnabled = 0;
    GoToStage(game->CurrentStage, kSwitchFade);
    // Carries the zoom over the retry: the intro of the next visit compares against it. Going to
    // the chapter select puts it back to 1.
    game->SavedZoom = game->Zoom;
  } else if (PauseChoice == kChoiceSelect) {
    // Leaving without continues before the chapter is cleared resets the chapter's flags and
    // refills the count to 30.
    if (OutOfContinues()) {
      game->ResetChapterFlags(chapter);
      game->Continues = kChapterContinues;
    }
    game->SavedZoom = 1.0f;
    game->EventsEnabled = 1;
    GoToStage(SelectStage(chapter), kSwitchFade);
    game->StopBGM();
  } else {
    GoToStage(game->FirstTitle, kSwitchFade);
    game->StopBGM();
  }
  // The stage is leaving: the player stays put until the fade's switch, whatever
  // countdown runs out meanwhile.
  if (PuzzlePlayer) PuzzlePlayer->Holds |= CPlayerPZL::kHoldStage;
  // With Paused off, Move no longer enters the menu branches, so the confirmation cannot be
  // decided a second time during the fade, although SubMenu still exists.
  Paused = 0;
}

// One tick in a fixed order: cursor switch, camera and intro, zoom step, pause button, open menu,
// then Play. An open menu returns early, so Play and Frame stand still while paused, but the
// camera, the intro and the zoom above it go on.
bool CStagePZL::Move(const SKeyState& keys) {
  CACTGame* game = g_game;
  CPlayerPZL* player = PuzzlePlayer;
  const bool warping = player && player->Warping;

  if (Pressed(keys, kButtonModeChange) && !warping && player && CameraCursor) {
    game->CursorControl = game->CursorControl ? 0 : 1;
    // Exactly the controlled one moves; the cursor's control is a hold of its own.
    if (game->CursorControl) {
      player->Holds |= CPlayerPZL::kHoldCursor;
    } else {
      player->Holds &= static_cast<uint8_t>(~CPlayerPZL::kHoldCursor);
    }
    CameraCursor->Frozen = CameraCursor->Frozen ? 0 : 1;
    // Turns 0 into 255 and back. Rounding matters because the colour is a float: a value just
    // under 1 would otherwise be cut to 254.
    const int alpha = static_cast<int>(std::lround(CameraCursor->Color.a * 255.0f));
    CameraCursor->SetAlpha(255 - alpha);
  }

  // Null when the player or the cursor got no task slot; follow tests for that.
  CMover* controlled = game->CursorControl ? static_cast<CMover*>(CameraCursor) : player;
  auto follow = [game](const CMover* m) {
    if (m) game->ViewCenter = SVector2{m->Pos.x, m->Pos.y};
  };
  if (IntroCounter <= kIntroLast) {
    follow(controlled);
    if (game->SavedZoom >= game->Zoom) StartZoomRun(kZoomKeyStep);
    if (IntroCounter == kBannerFadeTick) {
      // The band and banner from Init are set up again where they stand, so no further task slots
      // are needed.
      if (StartBand) {
        StartBand->Setup(qm::TruncSaturating(StartBand->Pos.x),
                         qm::TruncSaturating(StartBand->Pos.y), 20.0f, 2.0f, 20.0f, 0.0f,
                         StartBand->Layer, kStartBannerTexture, 128, 0, 30, 0);
      }
      if (StartBanner) {
        StartBanner->Setup(qm::TruncSaturating(StartBanner->Pos.x),
                           qm::TruncSaturating(StartBanner->Pos.y), 1.0f, 1.0f, 1.0f, 0.0f,
                           StartBanner->Layer, kStartBannerTexture, 255, 0, 30, 0);
      }
    }
    ++IntroCounter;
  } else if (Clearing) {
    // The clear sequence moves the camera.
  } else if (warping && player->WarpCounter > 0) {
    follow(player);
    // The counter starts at 60, where the zoom is remembered; values above 30 zoom in, and 30 down
    // to 1 zoom out. The two halves need not cancel: from 1.8 the rise is cut at 2.0, and thirty
    // steps of 0.02 back would end at 1.4. That is why the way out compares with WarpZoom and not
    // with a number of steps.
    if (player->WarpCounter == kWarpFrames) WarpZoom = game->Zoom;
    if (player->WarpCounter > kWarpFrames / 2) {
      StartZoomRun(kWarpZoomStep);
    } else {
      StartZoomRun(-kWarpZoomStep);
      // A run left going after the warp would carry the zoom below where it started;
      // the margin keeps rounding in the sum of steps from deciding that.
      if (WarpZoom >= game->Zoom + ZoomStep - kZoomMargin) ZoomStep = 0.0f;
    }
  } else {
    follow(controlled);
    if (PressedOrHeld(keys, kButtonZoomIn)) {
      StartZoomRun(kZoomKeyStep);
    } else if (PressedOrHeld(keys, kButtonZoomOut)) {
      StartZoomRun(-kZoomKeyStep);
    }
  }
  // Comes after the branches above, so a run they start takes its first step in this tick.
  RunZoom();

  // While a switch fades out, the stage is already leaving: no menu opens over it.
  const bool switching = Fade && Fade->SwitchOnEnd;
  if (Pressed(keys, kButtonMenu) && !Clearing && !warping && !switching) {
    // A second press closes whichever menu is open and play goes on in the same tick.
    Paused = Paused ? 0 : 1;
    if (Paused) {
      PauseChoice = 0;
      PlaySE(12);
      OpenPauseMenu(true);
    } else {
      ClosePauseMenus();
    }
  }

  if (Paused && !Clearing && Menu && !Menu->Decided && !SubMenu) {
    if (Pressed(keys, kButtonDecide)) DecidePauseMenu();
    if (Pressed(keys, kButtonDown) || Pressed(keys, kButtonUp)) PlaySE(8);
    // Returning here also keeps the press that opened the confirmation from answering it in the
    // same tick.
    return true;
  }
  if (Paused && !Clearing && SubMenu && !SubMenu->Decided) {
    if (Pressed(keys, kButtonDecide)) DecideConfirmation();
    if (Pressed(keys, kButtonDown) || Pressed(keys, kButtonUp)) PlaySE(8);
    return true;
  }

  // Play is true only when it has changed the stage; counting then would disturb the Frame of the
  // next visit.
  if (!Play(keys)) ++Frame;
  return true;
}

void CStagePZL::PlaySE(int n) { g_game->PlaySE(g_game->SoundEffect(n)); }

// Starts the clear and plays it by Frame; true only once the stage has been left.
bool CStagePZL::Play(const SKeyState& /*keys*/) {
  CACTGame* game = g_game;
  CPlayerPZL* player = PuzzlePlayer;
  if (!player) return false;

  // A StepCounter of 16 means the player rests on the grid, so a step under way is finished before
  // the clear begins. The test of Clearing makes this happen once per visit.
  if (player->StateFlag && !Clearing && player->StepCounter == kStepFrames) {
    // Move adds 1 after this call, so the clear frames count this tick as 1 and the next as 2.
    Frame = 1;
    Clearing = 1;
    player->Holds |= CPlayerPZL::kHoldClear;
    PlaySE(13);
    // Down to a fifth for the clear; ApplyMusicVolume after the stage change sets the volume
    // again.
    if (game->Music) game->SetBGMVolume(game->Music->GetVolume() / 5.0f);
  }
  if (!Clearing) return false;

  if (Frame == kFlashOn) {
    ClearFlash = new CScreen(9);
    if (ClearFlash) ClearFlash->SetColor(SColor(kOpaqueWhite));
  }
  if (Frame == kBanner) {
    if (ClearFlash) ClearFlash->SetFade(1, CScreen::kFadeOut);
    new CTextBack(224, 216, 20.0f, 0.2f, 20.0f, 2.0f, 5, kClearBannerTexture, 0, 128, 15, 0);
    new CSomeText(-12, 198, 4.0f, 0.5f, 1.0f, 1.0f, 9, kClearBannerTexture, 0, 255, 15, 0);
    new CSomeText(-12, 198, 0.5f, 4.0f, 1.0f, 1.0f, 9, kClearBannerTexture, 0, 255, 15, 0);
    new CSomeText(-12, 198, 1.0f, 1.0f, 2.0f, 2.0f, 9, kClearBannerTexture, 255, 0, 15, 15);
  }
  if (Frame == kRecord) {
    // Stage 24 with its special item taken gives route 1, which leads to event 11 on leaving. In
    // stages outside the table the route stays -1.
    if (player->SpecialTaken) {
      for (int route = 0; route < 3; ++route)
        if (kBonusRoutes[route].stage == StageNo) BonusRoute = route;
    }
    game->RecordStageClear(Chapter(StageNo), StageNo % 5, BonusRoute);
    if (StageNo == kLastStage) Ending = 1;
    if (Ending) {
      game->WhiteFadeCounter = 0;
      game->WhiteFadeFrames = kWhiteFadeFrames;
      // 255 / 120 = 2.125 per frame; the step on leaving has the opposite sign.
      game->WhiteFadeStep = 255.0f / kWhiteFadeFrames;
    } else {
      Fade = new CScreen(9);
      if (Fade) Fade->SetFade(16, CScreen::kFadeIn);
    }
  }
  // Restarted on every tick from here, so the zoom climbs by 0.05 a tick up to 2.0. Move has
  // already run the zoom for this tick, so the first step shows in the next one.
  if (Frame >= kRecord && !Ending) {
    game->ViewCenter = SVector2{player->Pos.x, player->Pos.y};
    StartZoomRun(kClearZoomStep);
  }
  if (Frame == kWhitePlate && Ending) {
    Fade = new CScreen(9);
    if (Fade) Fade->SetColor(SColor(kOpaqueWhite));
  }
  // In replay mode the stage is not left here, and Frame goes on counting.
  if (Frame >= (Ending ? kLeaveEnding : kLeave) && !game->ReplayMode) {
    // Copied before the tasks go and the next stage is set up. After DeleteAll, player and the
    // stage's other task pointers are dead and must not be used.
    const int route = BonusRoute;
    const bool ending = Ending;
    const int chapter = Chapter(StageNo);
    game->Tasks->DeleteAll();
    game->ReleaseAllFontTex();
    game->EventsEnabled = 1;
    game->StopBGM();
    // A bonus event comes before the ending and the chapter select. Stage 44 has no bonus route,
    // so the ending is never skipped by it.
    if (route >= 0 && route < 3) {
      game->ChangeStage(EventStage(kBonusRoutes[route].event));
    } else if (ending) {
      game->WhiteFadeCounter = 0;
      game->WhiteFadeFrames = kWhiteFadeFrames;
      game->WhiteFadeStep = -255.0f / kWhiteFadeFrames;
      game->ChangeStage(EventStage(kEndingEvent));
    } else {
      game->ChangeStage(SelectStage(chapter));
    }
    game->ApplyMusicVolume();
    // The stage is left: its frame counter stays as the next visit's Init sets it.
    return true;
  }
  return false;
}

// The bounds passed are the first stage of the group and the first of the group after it; the
// order is event, select, play, result. The conversation driver goes the other way with
// CurrentStage - FirstEvent.
int CStagePZL::EventStage(int offset) {
  return StageInGroup(g_game->FirstEvent, g_game->FirstSelect, offset, "event");
}

int CStagePZL::SelectStage(int chapter) {
  return StageInGroup(g_game->FirstSelect, g_game->FirstPlay, chapter, "chapter-select");
}

int CStagePZL::PuzzleStage(int offset) {
  return StageInGroup(g_game->FirstPlay, g_game->FirstResult, offset, "puzzle");
}

// Up to stage 34 the mode alternates by chapter: stage 12 is in chapter 2 and gives 1, stage 27 in
// chapter 5 gives 0. Stages 35 to 39 give 2 and later ones 0. A new value would need its own entry
// in kModePictures.
int CStagePZL::ModeOfStage(int stageNo) {
  const int chapter = Chapter(stageNo);
  if (stageNo <= 34) return chapter % 2 == 0 ? 1 : 0;
  if (stageNo <= 39) return 2;
  return 0;
}
