// CStageResult: the congratulation screen after the staff roll; it leads back to the
// logo screen.
#pragma once

#include <cstdint>

#include "game/stage.h"

class CBackGround;
class CScreen;
class CText;

class CStageResult : public CStage {
 public:
  CStageResult();

  void Init() override;
  // Always true.
  bool Move(const SKeyState& keys) override;
  void Draw() override {}

  // Tasks of the current visit; the stage change destroys them.
  CBackGround* Background = nullptr;
  CScreen* Plate = nullptr;
  CText* Message = nullptr;  // null until it is shown
  uint8_t Leaving = 0;
  // Restarts at 0 when the screen starts to leave.
  int32_t Counter = 0;
};
