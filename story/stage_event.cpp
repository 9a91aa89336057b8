#include "story/stage_event.h"

CStageEvent::CStageEvent(int n) : CStagePZL(n) {
  StageNo = n;
  Name = NumberedName("イベント", n);
}
