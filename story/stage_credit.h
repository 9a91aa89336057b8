// CStageCredit: the logo screen: the maker's logo, then the title screen.
#pragma once

#include <cstdint>

#include "game/stage.h"

class CBackGround;
class CScreen;

class CStageCredit : public CStage {
 public:
  CStageCredit();

  void Init() override;
  // Always true.
  bool Move(const SKeyState& keys) override;
  void Draw() override {}

  // Tasks of the current visit; the stage change destroys them.
  CBackGround* Logo = nullptr;
  CScreen* Plate = nullptr;
  int32_t Counter = 0;
};
