/*
 * Supplies what stages share: a default tick, name building, a guarded stage lookup and the reset
 * of per-visit state. A map stage resets before creating its movers, since the reset drops their
 * pointers. It leaves through a fade plate, whose own Update later changes the stage.
 */
#include "game/stage.h"

#include "game/act_game.h"
#include "game/screen.h"
#include "platform/log.h"

bool CStage::Move(const SKeyState& /*keys*/) { return true; }

std::string CStage::NumberedName(const std::string& prefix, int number) {
  return prefix + std::to_string(number) + "_";
}

int StageInGroup(int first, int end, int offset, const char* group) {
  // With first 10 and end 14, offsets 0 to 3 give stages 10 to 13; 4 or -1 goes to the title.
  if (offset >= 0 && offset < end - first) return first + offset;
  qm::LogLine(std::string("story: there is no ") + group + " stage " + std::to_string(offset) +
              "; going to the title screen instead");
  return g_game ? g_game->FirstTitle : 0;
}

CStageMap::CStageMap(int stageNo) : StageNo(stageNo) {}

void CStageMap::BeginVisit() {
  Player = nullptr;
  for (auto* chain : {&Shadow1, &Shadow2})
    for (auto& row : *chain)
      for (CShadow*& shadow : row) shadow = nullptr;
  Boss = nullptr;
  Menu = nullptr;
  SubMenu = nullptr;
  Fade = nullptr;
  Backgrounds.clear();
  Status = nullptr;
  EnemyStatus = nullptr;
  Ready = nullptr;
  ScoreLabel = nullptr;
  ScoreDigits = nullptr;
  TimeLabel = nullptr;
  TimeDigits = nullptr;
  Time = 10000;
  Frame = 0;
  Clearing = 0;
  Paused = 0;
}

void CStageMap::ClearRecords() {
  EnemyRecords.clear();
  ItemRecords.clear();
}

void CStageMap::GoToStage(int target, int frames) {
  CScreen* plate = new CScreen(15);
  if (!plate) {
    // No slot for the plate: the stage still leaves, only without the fade.
    if (frames <= 0) return;
    qm::LogLine("no task slot for the fade plate; the stage changes at the end of this tick");
    if (g_game) g_game->DeferStageSwitch(target);
    return;
  }
  Fade = plate;
  plate->FadeCounter = 0;
  // For 30 frames, alpha rises by 255 / 30 = 8 a tick; the stage changes on the plate's 31st
  // update.
  plate->SetSwitch(frames, CScreen::kFadeIn, target);
}
