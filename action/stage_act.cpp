// The action stage: a runner crossing a map of chips while the camera follows, with
// enemies and items from the map's object layer, a status panel, a time counter, a
// goal far to the right, and the replay file it writes.
#include "action/stage_act.h"

#include <cmath>
#include <string>

#include "action/action_tasks.h"
#include "action/map_chip_act.h"
#include "action/player.h"
#include "action/script_binding.h"
#include "action/status.h"
#include "engine/input.h"
#include "game/act_game.h"
#include "game/map_data.h"
#include "game/record_values.h"
#include "game/screen.h"
#include "game/stage.h"
#include "platform/log.h"
#include "platform/numbers.h"
#include "ui/background.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

constexpr int kButtonUp = KEY_UP;
constexpr int kButtonDown = KEY_DOWN;
constexpr int kButtonLeft = KEY_LEFT;
constexpr int kButtonDecide = KEY_Z;
constexpr int kButtonPause = KEY_A;
constexpr int kButtonSlow = KEY_V;
constexpr int kButtonQuit = KEY_Q;

// Only this many columns of the map get chips.
constexpr int kChipColumns = 26;
constexpr int kFirstChipLine = 8;
constexpr float kGoalCell = 19200.0f;
// The stages the action mode leaves for, by fixed index.
constexpr int kStageOnQuit = 0;
constexpr int kStageAfterGoal = 4;
constexpr int kMaxEnergy = 128;
constexpr uint32_t kSlowTint = 0xFF7F7F7F;

int g_trailCounter = 0;

CMenu* OpenMenu(const char* first, const char* second) {
  CMenu* menu = new CMenu(320, 304, 24, 16, 10, 1);
  if (!menu) return nullptr;
  menu->AddItems(1, 2, 2, first, second);
  menu->RefreshItems();
  return menu;
}

// kind-10 sprite i takes where kind-11 sprite i was, which takes where the one before
// it was, the first following the leader.
void AdvanceTrail(CShadow* const (&trail)[2][5], const CMover& leader) {
  for (int i = 4; i >= 0; --i) {
    if (trail[0][i] && trail[1][i]) trail[0][i]->CopyPose(*trail[1][i]);
    const CMover* ahead = i == 0 ? &leader : trail[1][i - 1];
    if (trail[1][i] && ahead) trail[1][i]->CopyPose(*ahead);
  }
}

// The afterimage trails, one step behind their leaders.
void StepTrails(CStageACT& stage) {
  const float t = g_game->TimeScale;
  // One step a tick at full speed, one per about 1 / t ticks in slow motion; in float,
  // as all of the mode's motion is, so 0.1 gives 10.
  const int n = t > 0.0f ? qm::TruncSaturating(1.0f / t) : INT32_MAX;
  if (n <= g_trailCounter) {
    g_trailCounter = 0;
    if (stage.Player) AdvanceTrail(stage.Shadow1, *stage.Player);
    // The boss was found before the last walk, in which it may have died.
    if (stage.Boss && !IsLiveMover(stage.Boss)) stage.Boss = nullptr;
    if (stage.Boss) AdvanceTrail(stage.Shadow2, *stage.Boss);
  }
  if (g_trailCounter < INT32_MAX) ++g_trailCounter;
}

// The run ends for stage 0 and the key log stops, kept in the replay file first when
// save is set. The caller touches nothing of its stage afterwards.
void LeaveForStage0(bool save) {
  CACTGame* game = g_game;
  if (save) game->SaveReplay();
  game->ChangeStage(kStageOnQuit);
  game->StopReplay();
  game->StopInputRecording();
}

}  // namespace

int& ActionTrailCounter() { return g_trailCounter; }

CStageACT::CStageACT(int stageNo) : CStageMap(stageNo) { Name = "アクション"; }

void CStageACT::Draw() {}

void CStageACT::Load(std::vector<std::string> lines) {
  using record_values::At;
  using record_values::IntAt;
  ClearRecords();
  // Each visit holds only the map of its own reading.
  ChipLayer = CMapLayer();
  ObjectLayer = CMapLayer();

  MapIndex = IntAt(lines, 1);
  const std::vector<std::string> size = Split(At(lines, 3), ",");
  MapSize = SVector2{record_values::FloatAt(size, 0), record_values::FloatAt(size, 1)};
  const int w = std::max(IntAt(size, 0), 0);
  const int h = std::max(IntAt(size, 1), 0);
  ChipLayer.SetSize(w, h);
  const std::vector<std::string> scroll = Split(At(lines, 4), ",");
  ScrollSpeed = SVector2{record_values::FloatAt(scroll, 0), record_values::FloatAt(scroll, 1)};
  PlayerRow = IntAt(lines, 5);
  const std::vector<std::string> start = Split(At(lines, 6), ",");
  StartTile = SVector2{record_values::FloatAt(start, 0), record_values::FloatAt(start, 1)};

  Backgrounds.clear();
  if (lines.size() > 7) {
    for (const std::string& definition : Split(lines[7], "/")) {
      CBackGround* background = new CBackGround(definition);
      if (!background) continue;
      if (background->Parallax == 0.0f) {
        qm::LogLine("action background \"" + definition + "\" has speed 0; it stands still");
      }
      Backgrounds.push_back(background);
    }
  }

  // Chip rows, then object rows, then the placement lines; a record that stops short
  // leaves the rest of its map empty.
  bool shortRecord = false;
  auto row = [&](size_t index, size_t count) {
    std::vector<std::string> values = Split(At(lines, index), ",");
    if (index >= lines.size() || values.size() < count) shortRecord = true;
    return values;
  };
  const size_t objectLine = kFirstChipLine + static_cast<size_t>(h);
  for (int r = 0; r < h && kFirstChipLine + static_cast<size_t>(r) < lines.size(); ++r) {
    const std::vector<std::string> values = row(kFirstChipLine + r, static_cast<size_t>(w));
    for (int c = 0; c < w && static_cast<size_t>(c) < values.size(); ++c) {
      const int n = qm::AtoiSaturating(values[static_cast<size_t>(c)]);
      if (n > 0) ChipLayer.SetCell(c, r, n);
    }
  }
  for (int r = 0; r < h && objectLine + static_cast<size_t>(r) < lines.size(); ++r) {
    const std::vector<std::string> values = row(objectLine + r, 2 * static_cast<size_t>(w));
    for (int c = 0; c < w && 2 * static_cast<size_t>(c) + 1 < values.size(); ++c) {
      const int a = qm::AtoiSaturating(values[2 * static_cast<size_t>(c)]);
      const int b = qm::AtoiSaturating(values[2 * static_cast<size_t>(c) + 1]);
      if (a != 0) ObjectLayer.SetCell(c, r, std::vector<int>{a, b});
    }
  }
  if (objectLine + static_cast<size_t>(h) > lines.size()) shortRecord = true;
  if (shortRecord) {
    qm::LogLine("action stage record " + std::to_string(StageNo) + " is shorter than its map of " +
                std::to_string(w) + " x " + std::to_string(h) + "; the missing cells stay empty");
  }

  const size_t enemyLine = objectLine + static_cast<size_t>(h);
  if (enemyLine < lines.size()) {
    for (const std::string& placement : Split(lines[enemyLine], "/")) {
      EnemyRecords.push_back(std::make_unique<CEvent>(placement));
    }
  }
  if (enemyLine + 1 < lines.size()) {
    for (const std::string& placement : Split(lines[enemyLine + 1], "/")) {
      ItemRecords.push_back(std::make_unique<CEvent>(placement));
    }
  }
  Name = "アクション";
}

void CStageACT::Init() {
  CACTGame* game = g_game;
  BeginVisit();
  const std::string stage = "action stage " + std::to_string(StageNo);
  const bool haveRecord = StageNo >= 0 && static_cast<size_t>(StageNo) < game->StageTable.size();
  if (haveRecord) {
    Load(game->StageTable[static_cast<size_t>(StageNo)]);
  } else {
    ClearRecords();
    ChipLayer = CMapLayer();
    ObjectLayer = CMapLayer();
  }
  game->LoadKeyConfig(true);
  game->ReleaseAllFontTex();
  Time = 10000;
  Menu = nullptr;
  SubMenu = nullptr;

  // Without its record, its map or its runner there is no stage to play: nothing is
  // built, and the first tick leaves for stage 0 (Player stays null).
  MapData = nullptr;
  if (MapIndex >= 0 && static_cast<size_t>(MapIndex) < game->MapDefs.size()) {
    MapData = game->MapDefs[static_cast<size_t>(MapIndex)];
  }
  const bool haveRunner =
      PlayerRow >= 0 && static_cast<size_t>(PlayerRow) < game->PlayerTable.size();
  if (!haveRecord) {
    qm::LogLine(stage + ": Stage.bin has no such record; the stage is not built");
    return;
  }
  if (!MapData) {
    qm::LogLine(stage + ": there is no map definition " + std::to_string(MapIndex) +
                "; the stage is not built");
  }
  if (!haveRunner) {
    qm::LogLine(stage + ": Player.bin has no record " + std::to_string(PlayerRow) +
                "; the stage is not built");
  }
  if (!MapData || !haveRunner) {
    for (CBackGround* background : Backgrounds) delete background;
    Backgrounds.clear();
    return;
  }

  Fade = new CScreen(9);

  for (auto* chain : {&Shadow1, &Shadow2}) {
    for (int i = 0; i < 5; ++i) {
      (*chain)[0][i] = new CShadow(i, kKindShadow1);
      (*chain)[1][i] = new CShadow(i, kKindShadow2);
    }
  }

  Player = new CPlayer(game->PlayerTable[static_cast<size_t>(PlayerRow)],
                       qm::TruncSaturating(StartTile.x), qm::TruncSaturating(StartTile.y));
  Boss = nullptr;

  ScoreLabel = new COrgText(112, 24, 8, 8, 8, "SCORE");
  ScoreDigits = new COrgScore(164, 24, 8, 8, 8);
  TimeLabel = new COrgText(304, 24, 8, 8, 8, "TIME");
  TimeDigits = new COrgScore(356, 24, 8, 8, 8);

  // "Ready" stays on the screen: screen sprites that do not scroll.
  Ready = new CText(320, 216, 48, "R_e_a_d_y_", 1, 8, 1);
  if (Ready) {
    Ready->SetGlyphKind(kKindScreen);
    Ready->Recenter();
    Ready->SetScroll(0);
  }

  Status = new CStatus(Player);

  // Chips for the cells the layer holds; once the pool is full no later chip fits.
  if (Player) {
    const auto [w, h] = ChipLayer.GetSize();
    bool poolFull = false;
    for (int x = 0; x < kChipColumns && x < w && static_cast<float>(x) < MapSize.x && !poolFull;
         ++x) {
      for (int y = 0; y < h && static_cast<float>(y) < MapSize.y; ++y) {
        if (!new CMapChipACT(MapData, &ChipLayer, &ObjectLayer, &EnemyRecords, &ItemRecords, x, y,
                             &Player->Camera)) {
          poolFull = true;
          break;
        }
      }
    }
    if (poolFull) {
      qm::LogLine(stage + ": the task pool is full; the map of " + std::to_string(w) + " x " +
                  std::to_string(h) + " is laid out only in part");
    }
  }

  Frame = 0;
  ExtraScroll = 0.0f;
  ForEachMover([](CMover* m) {
    if (m->Kind == kKindWall || m->Kind == kKindFloor) m->Reset();
  });

  Clearing = 0;
  game->PlayBGM(0);
  if (!game->ReplayMode) {
    game->StartInputRecording();
  } else {
    // An empty replay table plays nothing, not what an earlier run left in the log.
    game->StartInputPlayback();
    if (game->ReplayTable.empty()) qm::LogLine(stage + ": the replay table is empty");
    game->LoadReplay(game->ReplayTable.empty() ? TableRecord{} : game->ReplayTable.front());
  }
  Paused = 0;
  CScriptScreen::BindScript();
}

bool CStageACT::Move(const SKeyState& keys) {
  CACTGame* game = g_game;
  if (!Player) {
    LeaveForStage0(false);
    return true;
  }
  // Once the goal is reached its own question is the only menu.
  if (Pressed(keys, kButtonPause) && !Clearing) {
    Paused = Paused ? 0 : 1;
    if (Paused) {
      Menu = OpenMenu("タイトル画面に戻る", "ゲームを再開する");
    } else if (Menu) {
      Menu->Release();
      delete Menu;
      Menu = nullptr;
    }
  }

  if (Paused && !Clearing) {
    if (Pressed(keys, kButtonDecide)) {
      PlayActionSE(6);
      const int choice = Menu ? Menu->Cursor : -1;
      if (choice == 0) {
        // Every task goes with the change, the menu too: nothing of it is touched.
        game->ChangeStage(game->FirstTitle);
        game->StopReplay();
        game->StopInputRecording();
        return true;
      }
      if (choice == 1) {
        Paused = 0;
        if (Menu) {
          Menu->Release();
          delete Menu;
          Menu = nullptr;
        }
      }
    }
    if (Pressed(keys, kButtonDown) || Pressed(keys, kButtonUp)) PlayActionSE(8);
    return true;
  }

  if (Frame == 0 && Fade) Fade->SetFade(32, CScreen::kFadeOut);
  // From here the text fades out and removes itself; it is not touched again.
  if (Frame == 64 && Ready) {
    Ready->SetFadeOut(32);
    Ready = nullptr;
  }
  if (Play(keys)) return true;
  AddClamped(Frame, 1);
  if (!Player) return true;

  if (ScoreDigits) ScoreDigits->SplitDigits(Player->Score);
  if (TimeDigits) TimeDigits->SplitDigits(Time);

  CBackGround* first = Backgrounds.empty() ? nullptr : Backgrounds.front();
  if (PressedOrHeld(keys, kButtonSlow) && Player->Energy > 0) {
    game->TimeScale -= 0.2f;
    if (game->TimeScale <= 0.1f) game->TimeScale = 0.1f;
    AddClamped(Player->Energy, -1);
    if (first) first->SetColor(SColor(kSlowTint));
  } else {
    game->TimeScale = 1.0f;
    if (!PressedOrHeld(keys, kButtonDown)) AddClamped(Player->Energy, 1);
    if (first) first->SetColor(SColor(kOpaqueWhite));
  }
  Player->Energy = std::clamp(Player->Energy, 0, kMaxEnergy);

  // The camera follows the runner's screen x: where the last frame drew it, and the
  // same whether or not a frame was drawn since.
  float cam = Player->Camera.x;
  const float sx = Player->Pos.x - cam;
  if (ExtraScroll > 0.0f) {
    ExtraScroll -= 0.5f;
  } else {
    ExtraScroll = 0.0f;
  }
  if (PressedOrHeld(keys, kButtonLeft) && sx > 64.0f) ExtraScroll = 10.0f;
  if (sx > 240.0f) cam += sx - 240.0f;
  cam += ExtraScroll;
  if (Player->Pos.x < cam - 64.0f) cam = Player->Pos.x + 64.0f;
  float d = 0.0f;
  if (sx > -64.0f) d += ScrollSpeed.x;
  if (sx > 64.0f) d += 1.0f;
  StepTrails(*this);
  d += 2.0f;
  if (Player->Vel.x > 10.0f) {
    if (Player->LastStep.x >= 1.0f) d += std::trunc(Player->Vel.x / 2.0f);
    Player->Radius = 1.0f;
  } else {
    Player->Radius = 10.0f;
  }
  const float p = Player->Pos.x - cam;
  if (p < 64.0f) d -= 1.0f;
  if (p > 64.0f) d += 1.0f;
  float s = d * game->TimeScale;
  // The camera never stands still while it has somewhere to go.
  if (std::trunc(s) == 0.0f && s > 0.0f) s = 1.0f;
  cam = std::trunc(cam + s);
  Player->Camera.x = cam;
  Player->Camera.y = 0.0f;

  // Every scrolling mover is drawn where the camera puts it; the stage finds its boss.
  bool bossFound = false;
  const SVector3 camera = Player->Camera;
  ForEachMover([&](CMover* m) {
    if (m->Scroll) {
      m->DrawPos = SVector2{m->Pos.x - camera.x, m->Pos.y - camera.y};
    } else if (m->Parallax != 1.0f && m->Parallax != 0.0f) {
      const float f = 1.0f - 1.0f / m->Parallax;
      m->DrawPos = SVector2{m->Pos.x - f * camera.x, m->Pos.y - f * camera.y};
    }
    if (m->Kind == kKindBoss) {
      Boss = m;
      bossFound = true;
      if (EnemyStatus) EnemyStatus->Target = m;
    }
  });
  if (!bossFound) {
    Boss = nullptr;
    if (EnemyStatus) EnemyStatus->Target = nullptr;
    for (auto& row : Shadow2)
      for (CShadow* shadow : row)
        if (shadow) shadow->Texture = nullptr;
  }
  return true;
}

bool CStageACT::Play(const SKeyState& keys) {
  CACTGame* game = g_game;
  if (!Player) return false;
  if (Player->Pos.x / 32.0f >= kGoalCell && !Clearing) {
    Fade = new CScreen(9);
    if (Fade) Fade->SetFade(16, CScreen::kFadeIn);
    Clearing = 1;
    Frame = 1;
  }

  if (Frame >= 16 && Clearing) {
    if (game->ReplayMode) {
      game->StopReplay();
      game->StopInputRecording();
      game->ChangeStage(kStageAfterGoal);
      return true;
    }
    Paused = 1;
    if (!Menu) {
      game->StopReplay();
      game->StopInputRecording();
      Menu = OpenMenu("リプレイに上書き保存する", "保存しない");
    }
    if (Pressed(keys, kButtonDecide)) {
      PlayActionSE(6);
      if (Menu && Menu->Cursor == 0) game->SaveReplay();
      Paused = 0;
      if (Menu) {
        Menu->Release();
        delete Menu;
        Menu = nullptr;
      }
      game->Tasks->DeleteAll();
      game->ReleaseAllFontTex();
      game->ChangeStage(kStageAfterGoal);
      return true;
    }
    if (Pressed(keys, kButtonDown) || Pressed(keys, kButtonUp)) PlayActionSE(8);
    return true;
  }

  if (Player->ActionState != kActDead && Time > INT32_MIN) --Time;

  if (PressedOrHeld(keys, kButtonQuit) ||
      (Player->ActionState == kActDead && Player->DeadTicks >= 120)) {
    // Quitting and dying keep the run without asking.
    LeaveForStage0(true);
    return true;
  }
  return false;
}
