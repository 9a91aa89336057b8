/*
 * Calls the makers of the stage factory directly, with no game running, and checks what each
 * returns: the class through dynamic_cast, the displayed name, and the number for the stages that
 * carry one. The numbered makers get different arguments, so a mixed-up number would show.
 */
#include "story/stage_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "story/stage_conv_test.h"
#include "story/stage_credit.h"
#include "story/stage_event.h"
#include "story/stage_result.h"
#include "story/stage_select.h"
#include "story/stage_title.h"

namespace {

TEST(StageFactory, MakesEveryStageClassWithItsNameAndNumber) {
  const SStageFactory f = MakeStageFactory();
  // The factory hands out raw pointers; the unique_ptrs take ownership and delete the stages when
  // the test ends.
  std::unique_ptr<CStage> credit(f.Credit());
  std::unique_ptr<CStage> title(f.Title());
  std::unique_ptr<CStage> event(f.Event(3));
  std::unique_ptr<CStage> select(f.Select(2));
  std::unique_ptr<CStage> play(f.Play(12));
  std::unique_ptr<CStage> result(f.Result());
  std::unique_ptr<CStage> tester(f.ConvTest());

  EXPECT_NE(dynamic_cast<CStageCredit*>(credit.get()), nullptr);
  EXPECT_EQ(credit->Name, "クレジット");
  ASSERT_NE(dynamic_cast<CStageTitle*>(title.get()), nullptr);
  EXPECT_EQ(title->Name, "タイトル");

  auto* e = dynamic_cast<CStageEvent*>(event.get());
  // Stops the test here on a wrong class, since the next lines read through the pointer.
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->StageNo, 3);
  EXPECT_EQ(e->Name, "イベント3_");

  // The chapter select is an event stage, and through it a puzzle stage.
  auto* s = dynamic_cast<CStageSelect*>(select.get());
  ASSERT_NE(s, nullptr);
  EXPECT_NE(dynamic_cast<CStagePZL*>(select.get()), nullptr);
  EXPECT_EQ(s->StageNo, 2);
  EXPECT_EQ(s->Name, "セレクト2_");

  auto* p = dynamic_cast<CStagePZL*>(play.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->StageNo, 12);
  EXPECT_EQ(p->Name, "S_t_a_g_e_12_");

  EXPECT_NE(dynamic_cast<CStageResult*>(result.get()), nullptr);
  EXPECT_EQ(result->Name, "リザルト");
  EXPECT_NE(dynamic_cast<CStageConvTest*>(tester.get()), nullptr);
  EXPECT_EQ(tester->Name, "会話テスト");
}

}  // namespace
