// The status panel, its bars and hand, the trail sprites and the 8 x 8 glyph labels.
#include "action/status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "action/player.h"
#include "engine/input.h"
#include "tests/game/render_fixture.h"

namespace {

using render_test::GameRig;
using render_test::RecordingGraphicsSystem;
using render_test::SDraw;

// Builds the row of text fields that the CPlayer constructor takes. Only the third field varies,
// so a test picks the hit points and leaves the rest of the row as it is.
std::vector<std::string> Runner(int hp) {
  return {"#0", "runner", std::to_string(hp), "64,64", "16,8,48,64", "10", "1", "5", "7", "1", "20",
          "1",  "12"};
}

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sheet of texture 1 at its demo size, so that glyph cells can be drawn.
    rig.SetGameTexture(1, rig.MakeTexture(512, 256));
  }
  // Dereferences graphics.last, so a device must have been created before a test calls this.
  render_test::RecordingDevice& Device() { return *graphics.last; }
  // Every quad the device drew since the last call: corners in drawing order.
  std::vector<SDraw> Drawn() {
    // The list is copied before Forget empties it. Without the Forget, the next call would return
    // these quads again and the counts in the tests would add up.
    std::vector<SDraw> draws = Device().draws;
    Device().Forget();
    return draws;
  }
  // The left and right ends of a bar as drawn, scaled about its centre.
  static std::pair<float, float> Ends(const CBar& bar) {
    // The quad is scaled about its middle, so a bar at DrawPos.x 100 with Size.x 32 and Scale.x 2
    // has its centre at 116 and a half width of 32, and ends at 84 and 148.
    const float centre = bar.DrawPos.x + bar.Size.x / 2.0f;
    const float half = bar.Size.x * bar.Scale.x / 2.0f;
    return {centre - half, centre + half};
  }

  // Declared before rig because rig takes its address. Members are destroyed in reverse order, so
  // the graphics system also outlives the rig.
  RecordingGraphicsSystem graphics;
  GameRig rig{&graphics};
  SKeyState keys{};
};

TEST_F(StatusTest, BarsShowHitPointsAndEnergyAndTheNeedleTurnsAsEnergyGoes) {
  CPlayer* player = new CPlayer(Runner(5), 0, 0);
  CStatus* status = new CStatus(player);
  ASSERT_NE(status->LifeBar, nullptr);
  ASSERT_NE(status->Needle, nullptr);
  EXPECT_FLOAT_EQ(status->DrawPos.y, 0.0f);
  EXPECT_FLOAT_EQ(status->Pos.y, -8.0f);
  EXPECT_EQ(status->Kind, kKindScreen);
  EXPECT_EQ(status->Scroll, 0);
  EXPECT_FLOAT_EQ(status->Dial->UV.u, 96.0f);
  EXPECT_EQ(status->LifeBar->VertexColor[1].ToARGB(), 0xFFFF0000u);
  EXPECT_EQ(status->LifeBar->VertexColor[0].ToARGB(), 0xFF202020u);
  EXPECT_EQ(status->FrameBar->Color.ToARGB(), 0x80FFFFFFu);

  // Life is hp / 5, so 12 gives 2.4 without a clamp. The energy bar is energy / 32, so 64 gives 2.
  // The needle turns by (128 - energy) / 64 times pi, so 64 gives half a turn and 0 a full one.
  struct Case {
    int hp, energy;
    float life, bar, needle;
  } cases[] = {
      {5, 128, 1.0f, 4.0f, 0.0f},
      {10, 64, 2.0f, 2.0f, std::numbers::pi_v<float>},
      {12, 0, 2.4f, 0.0f, 2.0f * std::numbers::pi_v<float>},  // more than 10 grows past
  };
  for (const Case& c : cases) {
    // The fields are set on the player and not on the panel: Update has to read them through the
    // pointer given to the constructor. One panel serves all cases, so a result that built on the
    // previous frame would show.
    player->HP = c.hp;
    player->Energy = c.energy;
    status->Update(keys);
    EXPECT_FLOAT_EQ(status->LifeBar->Scale.x, c.life) << c.hp;
    EXPECT_FLOAT_EQ(status->EnergyBar->Scale.x, c.bar) << c.energy;
    EXPECT_NEAR(status->Needle->Angle, c.needle, 1e-5) << c.energy;
  }
}

TEST_F(StatusTest, ABarKeepsItsAnchoredEndAtEveryScale) {
  CBar* left = new CBar();
  CBar* right = new CBar();
  right->AnchoredRight = 1;
  for (CBar* bar : {left, right}) {
    bar->SetPos(100, 50);
    bar->FullScale = 2.0f;
  }
  // The ends at full scale are the reference for the loop below. Going from scale 2 to 1 takes
  // half a width W off each side, W / 2, so the left bar's centre has to move left by W / 2 and
  // the right bar's centre right by as much.
  left->Scale.x = right->Scale.x = 2.0f;
  left->Update(keys);
  right->Update(keys);
  const float leftEnd = Ends(*left).first;
  const float rightEnd = Ends(*right).second;
  // 3.0 lies above FullScale, so the anchored end must also hold when the bar grows past its full
  // length.
  for (float scale : {1.0f, 0.25f, 3.0f}) {
    left->Scale.x = right->Scale.x = scale;
    left->Update(keys);
    right->Update(keys);
    EXPECT_FLOAT_EQ(Ends(*left).first, leftEnd) << scale;
    EXPECT_FLOAT_EQ(Ends(*right).second, rightEnd) << scale;
  }
}

TEST_F(StatusTest, EnemyPanelMirrorsThePlayersBar) {
  CMover* boss = new CMover();
  boss->HP = 5;
  CStatusE* panel = new CStatusE(boss);
  EXPECT_FLOAT_EQ(panel->DrawPos.x, 448.0f);
  ASSERT_NE(panel->LifeBar, nullptr);
  EXPECT_EQ(panel->LifeBar->AnchoredRight, 1);
  EXPECT_FLOAT_EQ(panel->LifeBar->Pos.x, 537.0f);
  EXPECT_FLOAT_EQ(panel->LifeBar->Shear, -3.0f);
  // The red corner is vertex 2 here and vertex 1 on the player's bar, which turns the gradient
  // round along with the anchor.
  EXPECT_EQ(panel->LifeBar->VertexColor[2].ToARGB(), 0xFFFF0000u);
  panel->Update(keys);
  EXPECT_FLOAT_EQ(panel->LifeBar->Scale.x, 1.0f);
  // Update must test Target before it reads hit points, and it still returns true when there is
  // none.
  panel->Target = nullptr;
  EXPECT_TRUE(panel->Update(keys)) << "a panel without a target waits";
}

TEST_F(StatusTest, TrailSpritesFadeAndDarkenAlongTheTrail) {
  CShadow* first = new CShadow(0, kKindShadow1);
  CShadow* last = new CShadow(4, kKindShadow2);
  // From index 0 to index 4 the alpha falls from 200 to 120, red and green from 150 to 110, and
  // blue from 255 to 215.
  EXPECT_EQ(first->Color.ToARGB(), 0xC8969600u | 0xFFu);
  EXPECT_EQ(last->Color.ToARGB(), 0x786E6ED7u);
  EXPECT_EQ(first->Kind, kKindShadow1);
  EXPECT_EQ(last->Kind, kKindShadow2);
  EXPECT_EQ(first->Layer, 2);
  EXPECT_EQ(first->Texture, nullptr);
  EXPECT_EQ(first->Scroll, 1) << "the trail scrolls with the world";
}

TEST_F(StatusTest, SplitDigitsKeepsTheLastTwoDigits) {
  COrgScore* score = new COrgScore(0, 0, 8, 8, 8);
  struct Case {
    // The digits follow C++ division, which truncates towards zero: 1234 / 10 % 10 is 3 and 1234 %
    // 10 is 4. For -123 that gives -2 and -3, so both digits carry the sign, and -5 gives tens 0
    // and units -5.
    int value, tens, units;
  } cases[] = {{0, 0, 0}, {7, 0, 7}, {1234, 3, 4}, {99999, 9, 9}, {-5, 0, -5}, {-123, -2, -3}};
  for (const Case& c : cases) {
    score->SplitDigits(c.value);
    EXPECT_EQ(score->Tens, c.tens) << c.value;
    EXPECT_EQ(score->Units, c.units) << c.value;
  }
}

TEST_F(StatusTest, LabelsDrawOneGlyphCellPerCharacterAndTheSameLinesEveryFrame) {
  COrgText* label = new COrgText(112, 24, 8, 8, 8, "SCORE");
  EXPECT_EQ(label->VertexColor[0].ToARGB(), 0xFFFFFFFFu);
  EXPECT_EQ(label->VertexColor[3].ToARGB(), 0xFFC0C0FFu);
  // Throws away whatever was recorded so far, so that the count of five below belongs to this
  // label alone.
  Drawn();
  label->Draw();
  std::vector<SDraw> draws = Drawn();
  ASSERT_EQ(draws.size(), 5u);
  // The quad's corners lie half a pixel up and left of the position asked for, here at 111.5, so
  // the half is added back before comparing.
  EXPECT_FLOAT_EQ(draws.front().MinX() + 0.5f, 112.0f);
  EXPECT_FLOAT_EQ(draws.back().MaxX() - draws.front().MinX(), 40.0f) << "five 8-pixel glyphs";
  // "S" is cell 51: column 3, row 3 of the rows from y = 160.
  EXPECT_FLOAT_EQ(draws.front().u[0] * 512.0f, 24.0f);
  // The cell number is the character code less 32: "S" is 83, so cell 51, which is 3 * 16 + 3.
  // With 8-pixel cells that is u = 3 * 8 = 24 and v = 160 + 3 * 8 = 184.
  EXPECT_FLOAT_EQ(draws.front().v[0] * 256.0f, 184.0f);

  const char* lines = "AB\nC";
  COrgText* two = new COrgText(0, 0, 16, 16, 8, lines);
  // The second pass must give the same three quads as the first, so Draw may not move the label's
  // own text pointer along or write into the text. The line feed is the fourth character and gives
  // no quad.
  for (int frame = 0; frame < 2; ++frame) {
    two->Draw();
    draws = Drawn();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_FLOAT_EQ(draws[1].MinX() - draws[0].MinX(), 16.0f) << "scaled glyphs advance 16";
    EXPECT_FLOAT_EQ(draws[2].MinY() - draws[0].MinY(), 16.0f) << "a line feed goes down";
    EXPECT_FLOAT_EQ(draws[2].MinX(), draws[0].MinX());
  }
  EXPECT_STREQ(two->Text, "AB\nC") << "the text is not consumed";

  // Digits are the cells of the second row; a shadow goes first, offset by (2, 2).
  COrgScore* score = new COrgScore(356, 24, 8, 8, 8);
  score->SplitDigits(47);
  score->ShadowFlag = 1;
  score->Draw();
  draws = Drawn();
  // The quads come as shadow, tens, shadow, units, so the digits themselves are at 1 and 3. "4"
  // has code 52, hence cell 20: row 1, column 4, u = 32.
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_FLOAT_EQ(draws[0].MinX() - draws[1].MinX(), 2.0f);
  EXPECT_EQ(draws[0].color[0], 0xFF080808u);
  EXPECT_FLOAT_EQ(draws[1].u[0] * 512.0f, 32.0f) << "tens 4";
  EXPECT_FLOAT_EQ(draws[3].u[0] * 512.0f, 56.0f) << "units 7";
  EXPECT_FLOAT_EQ(draws[3].v[0] * 256.0f, 168.0f);
}

}  // namespace
