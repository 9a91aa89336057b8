#include "game/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/mover.h"
#include "platform/log.h"
#include "render_fixture.h"

namespace {

using render_test::GameRig;
using render_test::RecordingGraphicsSystem;

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Texture 0 is a sheet of 8 columns of 32-pixel cells.
    rig.SetGameTexture(0, rig.MakeTexture(256, 256));
    sprite = new CMover();
    sprite->SetSize(32, 32);
  }
  // Cell shown at each tick, as the number of the cell the UV points at; -1 when the
  // animation reported its end in that tick.
  std::vector<int> Run(CAnimation& a, int ticks, std::vector<int>* ends = nullptr) {
    std::vector<int> cells;
    for (int t = 0; t < ticks; ++t) {
      bool ended = a.Apply(sprite);
      if (ended && ends) ends->push_back(t);
      cells.push_back(static_cast<int>(sprite->UV.v / 32) * 8 +
                      static_cast<int>(sprite->UV.u / 32));
    }
    return cells;
  }

  RecordingGraphicsSystem graphics;
  GameRig rig{&graphics};
  CMover* sprite = nullptr;
};

TEST_F(AnimationTest, ALoopOfFourFramesOfEight) {
  CAnimation walk(0, 10, true, false, 4, 8, 8, 8, 8);
  std::vector<int> ends;
  std::vector<int> cells = Run(walk, 65, &ends);
  EXPECT_EQ(sprite->Texture, rig.game->Textures[0]);
  EXPECT_EQ(cells[0], 10);
  EXPECT_EQ(cells[7], 10);
  EXPECT_EQ(cells[8], 11);
  EXPECT_EQ(cells[16], 12);
  EXPECT_EQ(cells[31], 13);
  EXPECT_EQ(cells[32], 10);  // frame 0 again in the tick that reports the end
  EXPECT_EQ(cells[64], 10);
  EXPECT_EQ(ends, (std::vector<int>{32, 64}));
  // Cell 10 of an 8-column sheet lies at (64, 32).
  CAnimation one(0, 10, false, false, 1, 5);
  one.Apply(sprite);
  EXPECT_FLOAT_EQ(sprite->UV.u, 64);
  EXPECT_FLOAT_EQ(sprite->UV.v, 32);
}

TEST_F(AnimationTest, SpeedTwoHalvesEveryFrame) {
  CAnimation walk(0, 0, true, false, 4, 8, 8, 8, 8);
  walk.SetSpeed(2.0f);
  std::vector<int> ends;
  std::vector<int> cells = Run(walk, 17, &ends);
  EXPECT_EQ(cells[3], 0);
  EXPECT_EQ(cells[4], 1);
  EXPECT_EQ(cells[12], 3);
  EXPECT_EQ(ends, (std::vector<int>{16}));
}

TEST_F(AnimationTest, OneShotKeepsItsLastFrameAndAZeroFrameIsSkipped) {
  CAnimation once(0, 0, false, false, 3, 4, 0, 4);
  std::vector<int> ends;
  std::vector<int> cells = Run(once, 12, &ends);
  // Frames 1 and 2 both start at tick 4: the earlier one shows, the later is skipped.
  EXPECT_EQ(cells[3], 0);
  EXPECT_EQ(cells[4], 1);
  EXPECT_EQ(cells[7], 1);
  EXPECT_EQ(cells[11], 1);
  EXPECT_EQ(ends, (std::vector<int>{8, 9, 10, 11}));
}

TEST_F(AnimationTest, SpinTurnsOneRadianPerRun) {
  CAnimation spin(0, 16, true, true, 8, 2, 2, 2, 2, 2, 2, 2, 2);
  std::vector<int> cells = Run(spin, 16);
  EXPECT_NEAR(sprite->Angle, 1.0f, 1e-5);
  for (int cell : cells) EXPECT_EQ(cell, 16);
}

TEST_F(AnimationTest, BadSpeedsHoldTheFrame) {
  for (float speed : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    CAnimation walk(0, 0, true, false, 4, 8, 8, 8, 8);
    Run(walk, 9);
    ASSERT_EQ(sprite->UV.u, 32);
    walk.SetSpeed(speed);
    std::vector<int> ends;
    std::vector<int> cells = Run(walk, 40, &ends);
    for (int cell : cells) EXPECT_EQ(cell, 1) << speed;
    EXPECT_TRUE(ends.empty()) << speed;
    walk.SetSpeed(1.0f);  // and it goes on from where it stood
    Run(walk, 8);
    EXPECT_EQ(sprite->UV.u, 64) << speed;
  }
}

TEST_F(AnimationTest, NoWholeColumnOrNoTextureLeavesTheCell) {
  qm::LogCapture log;
  // Wider than the sheet, and widths from a damaged table that no int holds.
  for (float width : {300.0f, 3e9f, -3e9f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
    sprite->SetUV(96, 64);
    sprite->SetSize(width, 32);
    CAnimation wide(0, 3, true, false, 2, 1, 1);
    Run(wide, 3);
    EXPECT_FLOAT_EQ(sprite->UV.u, 96) << width;
    EXPECT_FLOAT_EQ(sprite->UV.v, 64) << width;
  }
  // A first cell at the end of int: the frames after it count on past it.
  sprite->SetSize(32, 32);
  CAnimation last(0, INT32_MAX, true, false, 2, 1, 1);
  last.Apply(sprite);
  last.Apply(sprite);
  EXPECT_FLOAT_EQ(sprite->UV.u, 0) << "cell 2^31 of 8 columns";
  EXPECT_FLOAT_EQ(sprite->UV.v, 268435456.0f * 32);
  sprite->SetUV(96, 64);

  sprite->SetSize(32, 32);
  CAnimation missing(54, 3, true, false, 2, 1, 1);  // past the texture list
  EXPECT_NE(log.Text().find("texture 54"), std::string::npos);
  Run(missing, 3);
  EXPECT_EQ(sprite->Texture, nullptr);
  EXPECT_FLOAT_EQ(sprite->UV.u, 96);

  CAnimation empty(3, 3, true, false, 2, 1, 1);  // an entry without a picture
  Run(empty, 3);
  EXPECT_FLOAT_EQ(sprite->UV.u, 96);
}

TEST_F(AnimationTest, MoreThanNineteenFramesAreCut) {
  CAnimation longRun(0, 0, true, false, 25, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                     1, 1, 1, 1, 1, 1);
  EXPECT_EQ(longRun.Count, CAnimation::kMaxFrames);
  EXPECT_EQ(longRun.End[CAnimation::kMaxFrames], 19);
}

}  // namespace
