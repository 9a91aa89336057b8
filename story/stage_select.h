// CStageSelect: the chapter select of one chapter: save or suspend, then on to its stages.
#pragma once

#include "story/stage_event.h"

class CStageSelect : public CStageEvent {
 public:
  explicit CStageSelect(int chapter);
};
