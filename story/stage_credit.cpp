#include "story/stage_credit.h"

CStageCredit::CStageCredit() { Name = "クレジット"; }
