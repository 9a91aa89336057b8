// CStageCredit: the logo screen: the maker's logo, then the title screen.
#pragma once

#include "game/stage.h"

class CStageCredit : public CStage {
 public:
  CStageCredit();
};
