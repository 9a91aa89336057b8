#include "story/stage_select.h"

CStageSelect::CStageSelect(int chapter) : CStageEvent(chapter) {
  StageNo = chapter;
  Name = NumberedName("セレクト", chapter);
}
