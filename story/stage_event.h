// CStageEvent: the event stage n: a chapter card and a conversation, or the staff roll.
#pragma once

#include "puzzle/stage_pzl.h"

class CStageEvent : public CStagePZL {
 public:
  explicit CStageEvent(int n);
};
