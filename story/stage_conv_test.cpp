#include "story/stage_conv_test.h"

CStageConvTest::CStageConvTest() { Name = "会話テスト"; }
