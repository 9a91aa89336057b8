/*
 * Follows effects tick by tick from construction to the update that returns false, comparing
 * position, scale, colour and lifetime with numbers worked out by hand. The constructor overloads
 * give different kinds: a general effect, a fading afterimage, a streak and a piece cut out of a
 * sprite. Each is checked right after construction, when the camera offset must already be in
 * DrawPos, and several are then updated until they end.
 */
#include "game/effect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input.h"
#include "render_fixture.h"

namespace {

using render_test::GameRig;
using render_test::RecordingGraphicsSystem;

class EffectTest : public ::testing::Test {
 protected:
  EffectTest() { keys.Clear(); }
  // Updates until the effect asks to go; the tick in which it did.
  int LifeOf(CEffect* e, int limit = 1000) {
    // The count starts at this call, not at the effect's birth, so callers subtract the ticks they
    // have already run.
    for (int tick = 1; tick <= limit; ++tick) {
      if (!e->Update(keys)) {
        // The caller's pointer is dead after this; when the limit is reached the effect is kept
        // and -1 returned.
        delete e;
        return tick;
      }
    }
    return -1;
  }

  RecordingGraphicsSystem graphics;
  GameRig rig{&graphics};
  SKeyState keys;
};

TEST_F(EffectTest, GenericEffectIsPlacedByItsCentreAndTheCamera) {
  auto* e = new CEffect(300, 200, 2, 1, 50, 10, 0.5f, 0.25f, 0.3f, 1, 0.5f, 0, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Kind, kKindEffect);
  EXPECT_EQ(e->Texture, rig.game->Textures[3]);
  // 128 is half of a 256-pixel picture; the scale of 0.5 does not enter into the position.
  EXPECT_FLOAT_EQ(e->Pos.x, 300 - 128);
  EXPECT_FLOAT_EQ(e->Pos.y, 200 - 128);
  EXPECT_FLOAT_EQ(e->DrawPos.x, 300 - 128 - 50);
  EXPECT_FLOAT_EQ(e->DrawPos.y, 200 - 128 - 10);
  EXPECT_FLOAT_EQ(e->StartScale.x, 0.5f);
  EXPECT_FLOAT_EQ(e->Angle, 0.3f);
  EXPECT_EQ(e->Additive, 1);
  // Components are rounded to bytes: 0.5 * 255 = 127.5 becomes 0x80.
  EXPECT_EQ(e->VertexColor[3].ToARGB(), 0xFFFF8000u);
}

TEST_F(EffectTest, DelayedEffectWaitsHiddenThenGrowsAndGoesAfterFifteenTicks) {
  auto* e = new CEffect(100, 100, 3, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 10);
  const float x = e->Pos.x;
  for (int tick = 1; tick <= 9; ++tick) {
    ASSERT_TRUE(e->Update(keys));
    EXPECT_FLOAT_EQ(e->Scale.x, 0) << tick;
    EXPECT_FLOAT_EQ(e->Pos.x, x) << tick;
  }
  ASSERT_TRUE(e->Update(keys));  // tick 10: seen at its scale, not yet moving
  EXPECT_FLOAT_EQ(e->Scale.x, 1);
  EXPECT_FLOAT_EQ(e->Pos.x, x);
  ASSERT_TRUE(e->Update(keys));
  EXPECT_FLOAT_EQ(e->Pos.x, x + 3);
  EXPECT_FLOAT_EQ(e->DrawPos.x, x + 3);
  // An effect without delay goes in tick 16, so a delay of 10 moves that to 26; 11 updates have
  // been made here.
  EXPECT_EQ(LifeOf(e), 26 - 11);
}

TEST_F(EffectTest, AdditiveGrowthAndFade) {
  auto* e = new CEffect(0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0.5f);
  e->Update(keys);
  EXPECT_FLOAT_EQ(e->Scale.x, 1.75f);
  for (int i = 0; i < 3; ++i) e->Update(keys);
  // Tick n multiplies the scale by 1 + 0.75 / n, so growth slows down: 1.75, 1.375, 1.25, 1.1875.
  EXPECT_NEAR(e->Scale.y, 1.75 * 1.375 * 1.25 * 1.1875, 1e-4);
  e->Update(keys);
  e->Update(keys);  // six ticks: 1 + 4 + 9 + 16 + 25 + 36
  EXPECT_NEAR(e->Color.a, 0.5f - 91.0f / 255.0f, 1e-5);
  EXPECT_GT(e->VertexColor[0].ToARGB() >> 24, 0u);
  // Tick n takes n * n / 255 from alpha. Half alpha is 127.5 / 255, and the sum after seven ticks
  // is 140. Color.a runs on below zero, while the vertex colour must stop at 0 or its byte would
  // wrap round to nearly opaque.
  e->Update(keys);  // seven: below zero, drawn clear
  EXPECT_LT(e->Color.a, 0.0f);
  EXPECT_EQ(e->VertexColor[0].ToARGB() >> 24, 0u);
  EXPECT_EQ(LifeOf(e), 16 - 7);
}

TEST_F(EffectTest, AfterimageFadesOverSixtyFourTicksWhateverItsAlpha) {
  CMover* player = rig.Sprite(nullptr, 64, 96, 32, 32, 3, kKindPlayer);
  player->HitRect = SHitRect{4, 0, 28, 31};
  // Alpha 0x20 is 32, which would last 8 ticks at the fade's 4 a tick; the afterimage must start
  // from 255 regardless.
  player->SetColor(SColor(0x20FFFFFF));
  auto* e = new CEffect(player, 0, 32, 0, 64, 32, 2, -1);
  EXPECT_EQ(e->Layer, 2);
  EXPECT_EQ(e->Additive, 0);
  EXPECT_EQ(e->Texture, rig.game->Textures[0]);
  EXPECT_FLOAT_EQ(e->UV.u, 32);
  EXPECT_FLOAT_EQ(e->Size.x, 32);
  EXPECT_FLOAT_EQ(e->Size.y, 32);
  // Anchor: hit-box left + x + 2 = 70, centre row 96 + 15 - 1 = 110; centred on it.
  EXPECT_FLOAT_EQ(e->Pos.x, 70 - 16);
  EXPECT_FLOAT_EQ(e->Pos.y, 110 - 16);
  EXPECT_FLOAT_EQ(e->DrawPos.x, e->Pos.x);
  EXPECT_EQ(e->Color.ToARGB(), 0xFF000000u);

  // Alpha loses 4 each tick: 255 - 4 = 251, and 255 - 63 * 4 = 3 after tick 63. Tick 64 finds too
  // little left and ends the effect.
  e->Update(keys);
  EXPECT_EQ(e->Color.ToARGB() >> 24, 251u);
  EXPECT_FLOAT_EQ(e->Scale.x, 0.51f);
  EXPECT_FLOAT_EQ(e->Angle, -0.01f);
  for (int tick = 2; tick <= 63; ++tick) ASSERT_TRUE(e->Update(keys)) << tick;
  EXPECT_EQ(e->Color.ToARGB() >> 24, 3u);
  EXPECT_EQ(LifeOf(e), 1);  // tick 64
}

TEST_F(EffectTest, StreaksAndCutOuts) {
  CMover* runner = rig.Sprite(nullptr, 500, 200, 32, 32, 3, kKindPlayer);
  runner->HitRect = SHitRect{0, 0, 32, 32};
  runner->SetVel(10, 0);
  const SVector3 camera{400, 0, 0};

  auto* streak = new CEffect(runner, camera);
  EXPECT_FLOAT_EQ(streak->Pos.x, 500 - 128);
  // The vertical anchor is the middle of the hit box, 200 + 32 / 2 = 216.
  EXPECT_FLOAT_EQ(streak->Pos.y, 216 - 128);
  EXPECT_FLOAT_EQ(streak->DrawPos.x, 500 - 128 - 400);
  EXPECT_FLOAT_EQ(streak->Scale.x, 0.125f);
  // The angle comes from atan2(x, y), with x first, so a runner moving straight right gives minus
  // a quarter turn.
  EXPECT_FLOAT_EQ(streak->Angle, -std::atan2(10.0f, 0.0f));
  EXPECT_EQ(streak->Color.ToARGB(), 0xFF8080FFu);

  auto* bar = new CEffect(10, 20, 0, 1);
  EXPECT_FLOAT_EQ(bar->Angle, 0.0f);
  EXPECT_FLOAT_EQ(bar->Scale.y, 0.125f);
  EXPECT_FLOAT_EQ(bar->DrawPos.x, 10 - 128);

  auto* piece = new CEffect(runner, camera, 5, 0, 0, 16, 8, 0, 0);
  EXPECT_EQ(piece->Layer, 4);
  EXPECT_EQ(piece->Glow, 0);
  EXPECT_FLOAT_EQ(piece->Vel.x, -5);
  EXPECT_FLOAT_EQ(piece->Spin, -0.01f);
  // The cut-out is 16 wide, so half of that is 8, in place of the 128 of a full picture.
  EXPECT_FLOAT_EQ(piece->Pos.x, 500 - 8);
  EXPECT_FLOAT_EQ(piece->DrawPos.x, 500 - 8 - 400);
  EXPECT_EQ(piece->Color.ToARGB(), 0xFF808080u);
  EXPECT_EQ(piece->Additive, 1);
  EXPECT_EQ(LifeOf(piece), 16);
}

}  // namespace
