// CStageConvTest: the conversation tester.
#pragma once

#include "game/stage.h"

class CStageConvTest : public CStage {
 public:
  CStageConvTest();
};
