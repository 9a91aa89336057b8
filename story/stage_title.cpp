#include "story/stage_title.h"

CStageTitle::CStageTitle() = default;

void CStageTitle::Init() { Name = "タイトル"; }
