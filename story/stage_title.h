// CStageTitle: the title screen: new game, continue, resume, options and quit.
#pragma once

#include "game/stage.h"

class CStageTitle : public CStage {
 public:
  CStageTitle();

  void Init() override;
};
