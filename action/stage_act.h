// The action stage: a runner crossing a map of chips while the camera follows, and
// the helpers of it that its tests reach.
#pragma once

#include <string>
#include <vector>

#include "game/stage.h"

class CStageACT : public CStageMap {
 public:
  explicit CStageACT(int stageNo);

  void Init() override;
  bool Move(const SKeyState& keys) override;
  void Draw() override;
  void Load(std::vector<std::string> lines) override;
  bool Play(const SKeyState& keys) override;
};

// The afterimage trails' counter: one for the whole run, 0 at start and never reset.
int& ActionTrailCounter();
