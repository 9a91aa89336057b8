/*
 * Fills a table of callbacks that each allocate a new stage object on every call; Event and Play
 * hand a record number to the constructor and Select a chapter, while the others take nothing.
 */
#include "story/stage_list.h"

#include "puzzle/stage_pzl.h"
#include "story/stage_conv_test.h"
#include "story/stage_credit.h"
#include "story/stage_event.h"
#include "story/stage_result.h"
#include "story/stage_select.h"
#include "story/stage_title.h"

SStageFactory MakeStageFactory() {
  SStageFactory f;
  f.Credit = [] { return new CStageCredit(); };
  f.Title = [] { return new CStageTitle(); };
  f.Event = [](int record) { return new CStageEvent(record); };
  f.Select = [](int chapter) { return new CStageSelect(chapter); };
  f.Play = [](int record) { return new CStagePZL(record); };
  f.Result = [] { return new CStageResult(); };
  f.ConvTest = [] { return new CStageConvTest(); };
  return f;
}
