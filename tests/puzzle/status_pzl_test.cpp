// The status panel, the charge row and the banner ramps.
#include "puzzle/status_pzl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "puzzle/player_pzl.h"
#include "puzzle_fixture.h"

namespace {

// Steps screen overlays by hand and checks what they show: text and bands that ramp alpha and
// scale, a panel icon that follows mode and cursor control, and a row of icons that tracks a
// player's charge count. Each test creates its objects while the fixture's game is in place, calls
// Update with no keys held, then reads their public state. Counting updates matters throughout,
// because a ramp's first one shows the start value. Alpha is rounded to 0-255 here so that float
// error cannot turn 25 into 24.
int Alpha(const CMover& m) { return static_cast<int>(std::lround(m.Color.a * 255.0f)); }

class StatusPZL : public ::testing::Test {
 protected:
  PuzzleGame p{0, 0};
  const SKeyState keys{};
};

TEST_F(StatusPZL, RampShowsItsStepsAndEndsExactly) {
  auto& banner = *new CSomeText(-12, 198, 0.5f, 4.0f, 1.0f, 1.0f, 9, 17, 0, 255, 10, 0);
  EXPECT_EQ(banner.Texture, p.G().Textures[17]);
  EXPECT_FLOAT_EQ(banner.Size.x, 512.0f);
  EXPECT_FLOAT_EQ(banner.Size.y, 64.0f);
  EXPECT_EQ(banner.HitRect.right, 512);
  EXPECT_EQ(banner.Kind, kKindScreen);
  EXPECT_EQ(banner.FreezeOnPause, 0) << "banners run while the stage is paused";
  EXPECT_EQ(Alpha(banner), 0) << "hidden until the first ramp tick";
  EXPECT_FLOAT_EQ(banner.Scale.y, 4.0f);

  std::vector<int> alphas;
  std::vector<float> scalesY;
  // Ten frames need eleven updates, one for the start value and ten for the steps; the last two
  // prove that the end value holds.
  for (int i = 0; i < 13; ++i) {
    EXPECT_TRUE(banner.Update(keys));
    alphas.push_back(Alpha(banner));
    scalesY.push_back(banner.Scale.y);
  }
  // The alpha step is a whole number, 255 / 10 = 25, so the tenth update shows only 225. The next
  // one lands on 255 exactly instead of 250.
  EXPECT_THAT(alphas,
              ::testing::ElementsAre(0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 255, 255, 255));
  EXPECT_FLOAT_EQ(scalesY[0], 4.0f);
  // Scale steps are not truncated: five steps of -0.3 from 4.0 give 2.5.
  EXPECT_FLOAT_EQ(scalesY[5], 4.0f + 5 * (1.0f - 4.0f) / 10);
  EXPECT_FLOAT_EQ(scalesY[10], 1.0f);
  EXPECT_FLOAT_EQ(scalesY[12], 1.0f);

  // Falling ramps truncate toward zero: -255 / 15 is -17 a tick.
  auto& fading = *new CSomeText(0, 0, 1, 1, 2, 2, 9, 16, 255, 0, 15, 0);
  fading.Update(keys);
  fading.Update(keys);
  // Two updates make only one step, from 255 to 238.
  EXPECT_EQ(Alpha(fading), 255 - 17);
}

TEST_F(StatusPZL, DelaysAndEmptyRamps) {
  struct Case {
    const char* what;
    int frames, delay, ticks, alpha;
  };
  // The start alpha is 100, not 0, so a ramp that is still hidden can be told from one that has
  // begun.
  const Case cases[] = {
      {"three ticks of delay, then the start", 15, 3, 4, 100},
      {"still waiting", 15, 3, 3, 0},
      {"no frames never shows", 0, 0, 50, 0},
      {"a negative delay never ends", 15, -1, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& t = *new CSomeText(0, 0, 1, 1, 1, 1, 9, 16, 100, 255, c.frames, c.delay);
    for (int i = 0; i < c.ticks; ++i) t.Update(keys);
    EXPECT_EQ(Alpha(t), c.alpha);
  }
}

TEST_F(StatusPZL, BandIsADarkPlateWhateverTextureItNames) {
  auto& band = *new CTextBack(224, 216, 20.0f, 0.2f, 20.0f, 2.0f, 5, 17, 0, 128, 15, 0);
  EXPECT_EQ(band.Texture, p.G().Textures[1]);
  EXPECT_FLOAT_EQ(band.Size.x, 32.0f);
  EXPECT_FLOAT_EQ(band.UV.v, 48.0f);
  EXPECT_EQ(band.HitRect.bottom, 32);
  EXPECT_EQ(band.Layer, 5);
  EXPECT_EQ(band.Color.ToARGB(), 0x00202020u);
  // Sixteen updates complete fifteen frames. Steps of 128 / 15 = 8 add up to only 120, so reaching
  // 0x80 also depends on the exact end value.
  for (int i = 0; i <= 15; ++i) band.Update(keys);
  EXPECT_EQ(band.Color.ToARGB(), 0x80202020u);
  EXPECT_FLOAT_EQ(band.Scale.x, 20.0f);
  EXPECT_FLOAT_EQ(band.Scale.y, 2.0f);

  // Set up again to fade away from where it stands.
  band.Setup(224, 216, 20.0f, 2.0f, 20.0f, 0.0f, 5, 17, 128, 0, 30, 0);
  EXPECT_EQ(band.Texture, p.G().Textures[1]);
  for (int i = 0; i <= 30; ++i) band.Update(keys);
  EXPECT_EQ(Alpha(band), 0);
  EXPECT_FLOAT_EQ(band.Scale.y, 0.0f);
}

TEST_F(StatusPZL, PanelIconFollowsModeAndControl) {
  struct Case {
    int mode;
    float u, h, y;
  };
  // The mode 2 icon is 48 high and sits at y 0, the others are 32 high at y 16, so the bottom edge
  // stays at 48.
  for (const Case& c : {Case{0, 160, 32, 16}, Case{1, 192, 32, 16}, Case{2, 224, 48, 0}}) {
    SCOPED_TRACE(c.mode);
    auto& panel = *new CStatusPZL(480, 16, c.mode);
    EXPECT_EQ(panel.Texture, p.G().Textures[13]);
    EXPECT_FLOAT_EQ(panel.UV.v, 64.0f);
    EXPECT_FLOAT_EQ(panel.Size.x, 128.0f);
    EXPECT_EQ(panel.Layer, 9);
    ASSERT_NE(panel.Icon, nullptr);
    CMover& icon = *panel.Icon;
    EXPECT_FLOAT_EQ(icon.UV.u, 64.0f) << "the cursor's cell until the first update";

    p.G().CursorControl = 0;
    panel.Update(keys);
    EXPECT_FLOAT_EQ(icon.UV.u, c.u);
    EXPECT_FLOAT_EQ(icon.UV.v, 32.0f);
    EXPECT_FLOAT_EQ(icon.Size.y, c.h);
    EXPECT_EQ(icon.HitRect.bottom, static_cast<int>(c.h));
    EXPECT_FLOAT_EQ(icon.Pos.x, 592.0f);
    EXPECT_FLOAT_EQ(icon.Pos.y, c.y);

    // Taking control back must undo the height and the position as well as the cell, which mode 2
    // shows because it changed all three.
    p.G().CursorControl = 1;
    panel.Update(keys);
    EXPECT_FLOAT_EQ(icon.UV.u, 64.0f);
    EXPECT_FLOAT_EQ(icon.Size.y, 32.0f);
    EXPECT_FLOAT_EQ(icon.Pos.y, 16.0f);
    delete panel.Icon;
  }
}

TEST_F(StatusPZL, ChargeRowHasOneIconPerCharge) {
  auto* player = new CPlayerPZL();
  auto* row = new CJemList(player, 480, 48);
  EXPECT_FLOAT_EQ(row->UV.v, 32.0f);
  EXPECT_FLOAT_EQ(row->Size.x, 64.0f);

  // Positions become whole-number pairs in list order, so the comparisons below also check the
  // order of the icons.
  auto places = [&] {
    std::vector<std::pair<int, int>> at;
    for (CJem* icon : row->Icons) at.emplace_back(icon->Pos.x, icon->Pos.y);
    return at;
  };
  player->BreakCharges = 0;
  row->Update(keys);
  EXPECT_TRUE(row->Icons.empty()) << "the label alone";

  player->BreakCharges = 12;
  row->Update(keys);
  const auto twelve = places();
  // Rows hold five icons, 32 apart, and begin 32 below the label. Index 11 is column 1 of the
  // third row: x = 480 + 32, y = 80 + 2 * 32.
  ASSERT_EQ(twelve.size(), 12u);
  EXPECT_EQ(twelve[0], std::make_pair(480, 80));
  EXPECT_EQ(twelve[4], std::make_pair(608, 80));
  EXPECT_EQ(twelve[5], std::make_pair(480, 112));
  EXPECT_EQ(twelve[11], std::make_pair(512, 144));
  EXPECT_FLOAT_EQ(row->Icons[0]->UV.u, 128.0f);

  player->BreakCharges = 13;  // a pickup
  row->Update(keys);
  EXPECT_EQ(places().back(), std::make_pair(544, 144));

  // Counted after the row has grown to 13, so that dropping to 11 must remove exactly two tasks.
  const int before = p.G().Tasks->GetNumActiveTask();
  player->BreakCharges = 11;  // two breaks
  row->Update(keys);
  // Icons go from the end of the row, and the first eleven keep their places.
  EXPECT_EQ(places(), std::vector(twelve.begin(), twelve.end() - 1));
  EXPECT_EQ(p.G().Tasks->GetNumActiveTask(), before - 2) << "removed icons leave the task list";

  // A negative count empties the row just as zero does.
  player->BreakCharges = -3;
  row->Update(keys);
  EXPECT_TRUE(row->Icons.empty());
}

}  // namespace
