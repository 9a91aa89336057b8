// CStageResult: the congratulation screen after the staff roll.
#pragma once

#include "game/stage.h"

class CStageResult : public CStage {
 public:
  CStageResult();
};
