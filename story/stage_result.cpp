#include "story/stage_result.h"

CStageResult::CStageResult() { Name = "リザルト"; }
