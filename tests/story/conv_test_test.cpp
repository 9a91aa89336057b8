// The conversation tester: a test line with the timings the keys set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "story/stage_conv_test.h"
#include "story/stage_credit.h"
#include "tests/story/story_fixture.h"
#include "ui/chat.h"

namespace {

using ::testing::ElementsAre;

// Drives the conversation test stage through key presses and checks the line it shows, the timings
// it keeps and what is left once a line is cleared. SetUp enters the last stage and keeps a
// pointer to it, which the tests read after each key. The timings live on the stage and are handed
// to a line when it is created.
class ConvTester : public ::testing::Test {
 protected:
  void SetUp() override {
    s.Make();
    s.Enter(s.G().StageCount() - 1);
    tester = s.Current<CStageConvTest>();
    ASSERT_NE(tester, nullptr);
  }
  // The static_cast relies on the task list holding nothing but CMover objects; dynamic_cast then
  // picks out the chats.
  int Chats() {
    int n = 0;
    CTaskIterator it(s.G().Tasks);
    while (it.HasNext()) n += dynamic_cast<CChat*>(static_cast<CMover*>(it.Next())) != nullptr;
    return n;
  }
  StoryGame s;
  CStageConvTest* tester = nullptr;
};

TEST_F(ConvTester, KeyFiveShowsALineWithTheTimingsTheKeysSet) {
  EXPECT_EQ(s.G().ScreenColor, 0xFFC0C0C0);
  EXPECT_EQ(tester->Line, nullptr);
  s.Tap(KEY_X);
  ASSERT_NE(tester->Line, nullptr);
  EXPECT_EQ(tester->Line->FadeIn, 10);
  EXPECT_EQ(tester->Line->Interval, 5);
  EXPECT_EQ(tester->Line->AutoAdvance, 0);
  EXPECT_NE(tester->Line->Window, nullptr);
  EXPECT_EQ(tester->Line->GlyphCount(), 24);

  // Twelve presses from 10 stop at 1, so one step back up gives 2. The interval likewise goes from
  // 5 down to 1, then up to 4.
  for (int i = 0; i < 12; ++i) s.Tap(KEY_UP);
  s.Tap(KEY_DOWN);
  for (int i = 0; i < 7; ++i) s.Tap(KEY_LEFT);
  for (int i = 0; i < 3; ++i) s.Tap(KEY_RIGHT);
  EXPECT_EQ(tester->mTime, 2);
  EXPECT_EQ(tester->mInterval, 4);

  // Key 5 again replaces the line.
  s.Tap(KEY_X);
  EXPECT_EQ(Chats(), 1);
  EXPECT_EQ(tester->Line->FadeIn, 2);
  EXPECT_EQ(tester->Line->Interval, 4);
}

TEST_F(ConvTester, AFinishedLineClearsOnKeyFourAndKeySevenClearsAnyTime) {
  s.Tap(KEY_X);
  s.Tap(KEY_Z);  // not finished yet: key 4 only hurries the reveal
  EXPECT_NE(tester->Line, nullptr);
  // The cap keeps a reveal that never finishes from hanging the test; the check after the key
  // press would then fail.
  for (int i = 0; i < 200 && !tester->Line->Finished; ++i) s.Tick();
  s.Tick({KEY_Z});
  EXPECT_EQ(tester->Line, nullptr);
  EXPECT_EQ(s.G().Tasks->GetNumActiveTask(), 0);
  EXPECT_TRUE(s.G().FontTexGroups.empty());

  s.Ticks(2);
  s.Tap(KEY_X);
  s.Tap(KEY_A);
  EXPECT_EQ(tester->Line, nullptr);
  EXPECT_THAT(tester->DebugLines(),
              ElementsAre("mTime = 10", "mInterval = 5", "FreeTask = 1500", "ActiveTask = 0"));
}

TEST_F(ConvTester, TimingsOutliveTheVisitAndKeyEightLeavesToTheLogo) {
  s.Tap(KEY_DOWN);
  s.Tap(KEY_RIGHT);
  s.Tick({KEY_S});
  EXPECT_NE(s.Current<CStageCredit>(), nullptr);
  s.Enter(s.G().StageCount() - 1);
  // This reads the pointer from SetUp without a new lookup, so the stage object has to survive
  // being left and entered again.
  EXPECT_EQ(tester->mTime, 11);
  EXPECT_EQ(tester->mInterval, 6);
}

}  // namespace
