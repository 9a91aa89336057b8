// CStagePZL: one puzzle stage of the story, and the base of the event and
// chapter-select stages. Every mover it points to is a task: the task list owns it
// and the next stage change destroys it; the stage only keeps the pointers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/stage.h"

class CPlayerPZL;
class CJemList;
class CStatusPZL;
class CEventGraphic;
class CTextBack;
class CSomeText;

class CStagePZL : public CStageMap {
 public:
  explicit CStagePZL(int stageNo);

  void Init() override;
  bool Move(const SKeyState& keys) override;
  void Draw() override {}
  void Load(std::vector<std::string> lines) override;
  bool Play(const SKeyState& keys) override;

  // The stage mode of stage n: the Player.bin row of its character.
  static int ModeOfStage(int stageNo);
  // The index of event stage offset, of chapter select chapter and of puzzle stage
  // offset. A target outside its group would land on an unrelated stage of the list:
  // it logs one line and gives the title screen.
  static int EventStage(int offset);
  static int SelectStage(int chapter);
  static int PuzzleStage(int offset);

  CPlayerPZL* PuzzlePlayer = nullptr;
  CPlayerPZL* CameraCursor = nullptr;
  int32_t Charges = 0;
  CJemList* JemList = nullptr;
  CStatusPZL* StatusPanel = nullptr;
  CEventGraphic* ModePicture = nullptr;
  int32_t IntroCounter = 0;
  int32_t ZoomRunCounter = 0;
  uint8_t ZoomRunOn = 0;
  float ZoomStep = 0.0f;
  CTextBack* StartBand = nullptr;
  CSomeText* StartBanner = nullptr;
  CScreen* ClearFlash = nullptr;
  uint8_t Ending = 0;
  int32_t BonusRoute = -1;

  // Kept across ticks and visits: the pause-menu item last decided, and the zoom a
  // player warp started from.
  static inline int32_t PauseChoice = 0;
  static inline float WarpZoom = 1.0f;

 protected:
  void StartZoomRun(float step);
  void RunZoom();
  // fromPause: opened by the menu key, taking keys from its first tick.
  void OpenPauseMenu(bool fromPause);
  void ClosePauseMenus();
  void OpenConfirmation(int choice);
  void DecidePauseMenu();
  void DecideConfirmation();
  // A retry in a chapter that counts continues, with none left.
  bool OutOfContinues() const;
  static void PlaySE(int n);
};
