// The frame pipeline over a recording device: which target each draw went to, in
// which order, with which blend state.
#include "game/frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "game/mover.h"
#include "render_fixture.h"

namespace {

using render_test::GameRig;
using render_test::RecordingGraphicsSystem;
using render_test::SDraw;
using render_test::SEvent;

// Movers are told apart by the red channel of their colour; the world image is -1.
constexpr int kWorldImage = -1;

class FrameTest : public ::testing::Test {
 protected:
  render_test::RecordingDevice& device() { return *graphics.last; }
  CMover* Tagged(int tag, int layer, int kind) {
    return rig.Sprite(sheet, 200, 200, 32, 32, layer, kind,
                      0xFF000000u | static_cast<uint32_t>(tag) << 16);
  }
  // The tag of every quad of a draw, in order; sprites may come several to a draw.
  std::vector<int> TagsOf(const SDraw& d) const {
    if (d.texture == rig.Target(kTargetWorld)) return {kWorldImage};
    std::vector<int> tags;
    const size_t step = d.x.size() == 4 ? 4 : 6;
    for (size_t at = 0; at < d.x.size(); at += step)
      tags.push_back(static_cast<int>((d.color[at] >> 16) & 0xFF));
    return tags;
  }
  // Draws into target index, in order.
  std::vector<const SDraw*> DrawsInto(int index) {
    std::vector<const SDraw*> out;
    for (const SDraw& d : device().draws)
      if (d.target == rig.TargetSurface(index)) out.push_back(&d);
    return out;
  }
  std::vector<int> ScreenPassTags() {
    std::vector<int> tags;
    for (const SDraw* d : DrawsInto(kTargetScreen)) {
      if (d->texture == rig.Target(kTargetWhite)) continue;
      for (int tag : TagsOf(*d)) tags.push_back(tag);
    }
    return tags;
  }
  const SDraw* WorldImage() {
    for (const SDraw* d : DrawsInto(kTargetScreen))
      if (d->texture == rig.Target(kTargetWorld)) return d;
    return nullptr;
  }
  void Frame() {
    device().Forget();
    rig.game->Draw();
  }

  RecordingGraphicsSystem graphics;
  GameRig rig{&graphics};
  CTexture* sheet = rig.MakeTexture(32, 32);
};

TEST_F(FrameTest, NoTaskShowsOnlyTheScreenColour) {
  rig.game->ScreenColor = 0xFF102030;
  Frame();
  bool cleared = false;
  for (const auto& c : device().clears)
    cleared |= c.target == rig.TargetSurface(kTargetScreen) && c.color == 0xFF102030;
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(DrawsInto(kTargetScreen).empty());
  EXPECT_EQ(WorldImage(), nullptr);
}

TEST_F(FrameTest, WorldImageGoesInAtTheLowestWorldLayer) {
  for (int layer : {5, 4, 3, 2, 1, 0}) Tagged(10 + layer, layer, kKindScreen);
  Tagged(99, 3, 0);   // the world object
  Tagged(98, -1, 0);  // never drawn
  Tagged(97, -5, kKindGlyph);
  Frame();
  EXPECT_EQ(ScreenPassTags(), (std::vector<int>{10, 11, 12, 13, kWorldImage, 14, 15}));
  std::vector<int> world;
  for (const SDraw* d : DrawsInto(kTargetWorld))
    for (int tag : TagsOf(*d)) world.push_back(tag);
  EXPECT_EQ(world, (std::vector<int>{99}));
}

// A sprite class with a Draw of its own, drawing as the default does.
class COwnDraw : public CMover {
 public:
  void Draw() override { CMover::Draw(); }
};
QM_TASK_FITS(COwnDraw);

TEST_F(FrameTest, NeighbouringSpritesGoTogetherAndKeepTheirOrder) {
  CTexture* other = rig.MakeTexture(32, 32);
  Tagged(1, 0, kKindScreen);
  Tagged(2, 0, kKindScreen);
  CMover* own = new COwnDraw();  // its own Draw: drawn by itself, in its place
  own->Texture = sheet;
  own->SetSize(32, 32);
  own->Kind = kKindScreen;
  own->SetColor(SColor(0xFF030000));
  Tagged(4, 0, kKindScreen);
  CMover* glowing = Tagged(5, 0, kKindScreen);
  glowing->Additive = 1;                       // another blend
  Tagged(6, 0, kKindScreen)->Texture = other;  // another texture
  Tagged(7, 0, kKindScreen)->Texture = other;
  Frame();
  EXPECT_EQ(ScreenPassTags(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  std::vector<size_t> quads;
  for (const SDraw* d : DrawsInto(kTargetScreen)) quads.push_back(d->Quads());
  EXPECT_EQ(quads, (std::vector<size_t>{2, 1, 1, 1, 2}));
  const std::vector<const SDraw*> screen = DrawsInto(kTargetScreen);
  EXPECT_EQ(screen[3]->dest, qm::kBlendOne);
  EXPECT_EQ(screen[4]->dest, qm::kBlendInvSrcAlpha);
  EXPECT_FALSE(own->UsesDefaultDraw());
  EXPECT_TRUE(glowing->UsesDefaultDraw());
}

TEST_F(FrameTest, WorldImageNeverGoesAboveLayerOneHundred) {
  Tagged(1, 120, 0);
  Tagged(2, 150, kKindScreen);
  Tagged(3, 100, kKindScreen);
  Tagged(4, 99, kKindScreen);
  Tagged(5, 100, kKindGlyph);
  Tagged(6, INT_MAX, kKindScreen);  // a stray layer from data costs no more than any other
  Frame();
  EXPECT_EQ(ScreenPassTags(), (std::vector<int>{4, 3, 5, kWorldImage, 2, 6}));

  // With world objects only above 100 and no screen object past it, the walk stops
  // short of 100 and the world image is not drawn.
  rig.game->Tasks->DeleteAll();
  Tagged(7, 50, kKindScreen);
  Frame();
  EXPECT_EQ(ScreenPassTags(), (std::vector<int>{7}));
}

TEST_F(FrameTest, SpritesThatCannotReachTheScreenAreLeftOut) {
  // The camera puts world x 80 at screen x 0.
  Tagged(1, 0, 0)->SetPos(-200, 100);  // left of the screen
  Tagged(2, 0, 0)->SetPos(70, 100);    // half on it
  Tagged(3, 0, 0)->SetPos(1000, 100);  // right of it
  Tagged(4, 1, kKindScreen)->SetPos(650, 10);
  Frame();
  std::vector<int> world;
  for (const SDraw* d : DrawsInto(kTargetWorld))
    for (int tag : TagsOf(*d)) world.push_back(tag);
  EXPECT_EQ(world, (std::vector<int>{2}));
  EXPECT_EQ(ScreenPassTags(), (std::vector<int>{kWorldImage}));
  // A ripple still to come pulls 32 more columns in.
  Tagged(5, 2, kKindScreen)->Wave = 1;
  Frame();
  EXPECT_EQ(ScreenPassTags(), (std::vector<int>{kWorldImage, 4, 5}));
}

TEST_F(FrameTest, SpritesThatLeaveNoTraceAreLeftOut) {
  // Wholly transparent, blended over what is there or added to it: nothing changes.
  Tagged(1, 1, kKindScreen)->SetAlpha(0);
  CMover* added = Tagged(2, 1, kKindScreen);
  added->SetAlpha(0);
  added->Additive = 1;
  Tagged(3, 1, kKindScreen)->SetAlpha(1);
  Frame();
  EXPECT_EQ(ScreenPassTags(), (std::vector<int>{3}));
  UseFrameShortcuts(false);
  Frame();
  UseFrameShortcuts(true);
  EXPECT_EQ(ScreenPassTags(), (std::vector<int>{1, 2, 3}));
}

TEST_F(FrameTest, PassesThatCannotChangeThePictureAreLeftOut) {
  // The world pass and the world image need a world object that can leave a mark; the
  // glow target and its composite need something glowing, a white fade's plate or the
  // trail.
  struct Case {
    const char* what;
    std::function<void()> scene;
    bool world, glow;
  } cases[] = {
      {"nothing", [] {}, false, false},
      {"a world object of no size", [&] { Tagged(1, 0, 0)->SetSize(0, 0); }, false, false},
      {"a world object off the screen", [&] { Tagged(1, 0, 0)->SetPos(-900, 0); }, false, false},
      {"a world object", [&] { Tagged(1, 0, 0); }, true, false},
      {"a glowing screen sprite", [&] { Tagged(1, 0, kKindScreen)->Glow = 1; }, false, true},
      {"a white fade",
       [&] {
         rig.game->WhiteFadeFrames = 30;
         rig.game->WhiteFadeCounter = 0;
         rig.game->WhiteFadeStep = 8.5f;
       },
       false, true},
      {"the trail", [&] { rig.game->Trail = 1; }, false, true},
  };
  for (const Case& c : cases) {
    rig.game->Tasks->DeleteAll();
    rig.game->Trail = 0;
    rig.game->WhiteFadeFrames = 0;
    c.scene();
    Frame();
    const int trail = rig.game->TrailTarget;
    bool worldCleared = false, glowCleared = false, glowLaidOver = false;
    for (const auto& clear : device().clears) {
      worldCleared |= clear.target == rig.TargetSurface(kTargetWorld);
      glowCleared |= clear.target == rig.TargetSurface(trail);
    }
    for (const SDraw& d : device().draws)
      glowLaidOver |= d.target == rig.game->BackBuffer && d.texture == rig.Target(trail);
    EXPECT_EQ(worldCleared, c.world) << c.what;
    EXPECT_EQ(WorldImage() != nullptr, c.world) << c.what;
    EXPECT_EQ(glowCleared, c.glow) << c.what;
    EXPECT_EQ(glowLaidOver, c.glow) << c.what;
  }
}

TEST_F(FrameTest, ZoomAndViewCentrePlaceTheWorldImage) {
  Tagged(1, 0, 0);
  rig.game->Zoom = 0.5f;
  rig.game->ViewCenter = {320, 240};
  Frame();
  const SDraw* world = WorldImage();
  ASSERT_NE(world, nullptr);
  EXPECT_FLOAT_EQ(world->MinX(), 80);
  EXPECT_FLOAT_EQ(world->MinY(), 120);
  EXPECT_FLOAT_EQ(world->MaxX(), 592);
  EXPECT_NEAR(world->u[0], 0.0f, 1e-5);
  EXPECT_NEAR(world->u[3], 1.0f, 1e-5);
  // Only what can reach the screen is drawn: the rows down to 480, where the image has
  // come 360 of its 512 rows, so the whole would end at 632.
  EXPECT_FLOAT_EQ(world->MaxY(), 480);
  EXPECT_NEAR(world->v[3], 360.0f / 512.0f, 1e-5);
}

TEST_F(FrameTest, ShakeOffsetsFollowTheSeededGenerator) {
  // First draws of the game platform's generator: seed 0 gives 38, 1 gives 41, 2 gives
  // 45, 3 gives 48, 12345 gives 7584 and 12346 gives 7587.
  EXPECT_EQ(CACTGame::RandomMod(32768, 1), 41);
  EXPECT_EQ(CACTGame::RandomMod(32768, 12345), 7584);
  struct Case {
    int seed, range;
    float dx, dy;
  } cases[] = {{0, 5, 3, 1}, {2, 5, 0, 3}, {12345, 5, 4, 2}, {7, 0, 0, 0}, {7, -3, 0, 0}};
  Tagged(1, 0, 0);
  rig.game->ViewCenter = {240, 240};
  for (const Case& c : cases) {
    g_shakeSeed = c.seed;
    rig.game->ShakeRange = c.range;
    rig.game->ShakeFrames = 2;
    Frame();
    const SDraw* world = WorldImage();
    ASSERT_NE(world, nullptr);
    EXPECT_FLOAT_EQ(world->MinX(), c.dx) << c.seed;
    EXPECT_FLOAT_EQ(world->MinY(), c.dy) << c.seed;
    EXPECT_EQ(g_shakeSeed, c.seed + 2);
    EXPECT_EQ(rig.game->ShakeFrames, 1);
  }
  rig.game->ShakeFrames = 0;
  Frame();
  EXPECT_FLOAT_EQ(WorldImage()->MinX(), 0);
}

TEST_F(FrameTest, EachWaveObjectRipplesThePlayFieldOnce) {
  CMover* background = Tagged(1, 0, kKindScreen);
  background->Wave = 1;
  CMover* text = Tagged(2, 2, kKindGlyph);
  text->Wave = 1;
  g_wavePhase = 0;
  Frame();
  EXPECT_EQ(g_wavePhase, 2);
  float rows = 0;
  int copies = 0;
  for (const SDraw* d : DrawsInto(kTargetScreen)) {
    if (d->texture != rig.Target(kTargetWhite)) continue;
    // Rows go in bands of whole rows, each edge within a pixel or two of a shift of at
    // most 32; the pixels themselves are the pixel tests' to check.
    float next = 0;
    for (size_t q = 0; q < d->Quads(); ++q) {
      size_t first = q * (d->x.size() == 4 ? 4 : 6);
      float top = d->y[first], bottom = top;
      float left = d->x[first];
      for (size_t k = first; k < first + (d->x.size() == 4 ? 4 : 6); ++k) {
        top = std::min(top, d->y[k]);
        bottom = std::max(bottom, d->y[k]);
        left = std::min(left, d->x[k]);
      }
      EXPECT_FLOAT_EQ(top, next);
      EXPECT_EQ(bottom, std::floor(bottom));
      EXPECT_LE(std::abs(left), 34.0f);
      rows += bottom - top;
      next = bottom;
    }
  }
  for (const SDraw* d : DrawsInto(kTargetWhite)) copies += d->texture == rig.Target(kTargetScreen);
  EXPECT_EQ(rows, 2.0f * 480.0f);
  EXPECT_EQ(copies, 2);
}

// Of the screen pass, the last sprite that covers the screen opaquely hides everything
// drawn before it: that, the world image among it (and so its pass) and the target's
// clear are left out, and an opaque sprite is drawn without blending. An opaque black
// cover is a clear. Anything short of a cover leaves the pass whole.
TEST_F(FrameTest, WhatAnOpaqueCoverHidesIsLeftOut) {
  auto cover = [&](int tag, int layer, uint32_t alpha = 0xFF) {
    CMover* m = rig.Sprite(sheet, 0, 0, 32, 32, layer, kKindScreen,
                           alpha << 24 | static_cast<uint32_t>(tag) << 16);
    m->Scale = {40.0f, 30.0f};  // from -624 to 656 across, -464 to 496 down
    return m;
  };
  auto screenCleared = [&] {
    for (const auto& clear : device().clears)
      if (clear.target == rig.TargetSurface(kTargetScreen) && (clear.flags & qm::kClearTarget))
        return true;
    return false;
  };
  struct Case {
    const char* what;
    std::function<void()> scene;
    std::vector<int> tags;
    bool cleared, world;
  } cases[] = {
      {"an opaque cover over a sprite and the world image",
       [&] {
         Tagged(1, 0, kKindScreen);
         Tagged(2, 0, kKindEffect);
         cover(3, 1);
         Tagged(4, 2, kKindScreen);
       },
       {3, 4},
       false,
       false},
      {"a cover that lets a little through",
       [&] {
         Tagged(1, 0, kKindScreen);
         Tagged(2, 0, kKindEffect);
         cover(3, 1, 0xFE);
         Tagged(4, 2, kKindScreen);
       },
       {1, kWorldImage, 3, 4},
       true,
       true},
      {"the world image over the cover",
       [&] {
         cover(3, 1);
         Tagged(2, 1, kKindEffect);
       },
       {3, kWorldImage},
       false,
       true},
      {"a cover of opaque black",
       [&] {
         Tagged(1, 0, kKindScreen);
         cover(0, 1);
         Tagged(4, 2, kKindScreen);
       },
       {4},
       true,
       false},
  };
  for (const Case& c : cases) {
    rig.game->Tasks->DeleteAll();
    c.scene();
    Frame();
    EXPECT_EQ(ScreenPassTags(), c.tags) << c.what;
    EXPECT_EQ(screenCleared(), c.cleared) << c.what;
    EXPECT_EQ(!DrawsInto(kTargetWorld).empty(), c.world) << c.what;
    for (const SDraw* d : DrawsInto(kTargetScreen))
      if (TagsOf(*d) == std::vector<int>{3}) {
        EXPECT_EQ(d->blending, c.cleared ? 1u : 0u) << c.what;
      }
  }
  // The black cover's clear is black, over all the screen shows.
  rig.game->Tasks->DeleteAll();
  cover(0, 1);
  Frame();
  ASSERT_FALSE(device().clears.empty());
  EXPECT_EQ(device().clears.back().color, 0xFF000000u);
}

// The frame's last ripple, over an opaque sprite of the screen's size with nothing but
// black under its right edge, is that sprite drawn once with its rows shifted: no
// copy, no rows from it, and the fade plate at rest under it left out. Something
// other than black where the shifted rows read, or a picture with a clear texel,
// leaves the copy and the rows.
TEST_F(FrameTest, TheLastRippleOverACoveringSpriteTakesOnePass) {
  CTexture* picture = rig.MakeTexture(640, 480, 0xFF3060A0);
  CTexture* holed = rig.MakeTexture(640, 480, 0xFF3060A0);
  {
    std::vector<uint32_t> texels(640 * 480, 0xFF3060A0);
    texels[1000] = 0x80FFFFFF;
    static_cast<render_test::CTestTexture*>(holed)->Write(texels);
  }
  struct Case {
    const char* what;
    CTexture* background;
    uint32_t plate;  // the colour of the plate under it
    bool onePass;
  } cases[] = {
      {"over the plate at rest", picture, 0xFF000000, true},
      {"over a plate of colour", picture, 0xFF200000, false},
      {"a picture with a clear texel", holed, 0xFF000000, false},
  };
  for (const Case& c : cases) {
    rig.game->Tasks->DeleteAll();
    CMover* plate = rig.Sprite(sheet, 0, 0, 32, 32, 3, kKindScreen, c.plate);
    plate->Scale = {40.0f, 30.0f};
    rig.Sprite(c.background, 0, 0, 640, 480, 5, kKindScreen, 0xFF050000)->Wave = 1;
    Tagged(6, 9, kKindGlyph);
    g_wavePhase = 3;
    Frame();
    EXPECT_EQ(g_wavePhase, 4) << c.what;
    int shifted = 0, copies = 0, rows = 0;
    for (const SDraw* d : DrawsInto(kTargetScreen)) {
      shifted += d->shiftedRows;
      rows += d->texture == rig.Target(kTargetWhite);
      if (d->shiftedRows) {
        EXPECT_EQ(d->blending, 0u) << c.what;
      }
    }
    for (const SDraw* d : DrawsInto(kTargetWhite))
      copies += d->texture == rig.Target(kTargetScreen);
    EXPECT_EQ(shifted, c.onePass ? 1 : 0) << c.what;
    EXPECT_EQ(copies, c.onePass ? 0 : 1) << c.what;
    EXPECT_EQ(rows > 0, !c.onePass) << c.what;
    const std::vector<int> tags = ScreenPassTags();
    EXPECT_EQ(tags.front(), c.onePass ? 5 : 0x20 * (c.plate != 0xFF000000)) << c.what;
    EXPECT_EQ(tags.back(), 6) << c.what;
  }
}

TEST_F(FrameTest, WhiteFadeAlphaSequence) {
  struct Case {
    float step;
    std::vector<int> first;
    int last;
  } cases[] = {{8.5f, {0, 8, 17, 25}, 246}, {-8.5f, {255, 247, 238, 230}, 9}};
  for (const Case& c : cases) {
    rig.game->WhiteFadeCounter = 0;
    rig.game->WhiteFadeFrames = 30;
    rig.game->WhiteFadeStep = c.step;
    std::vector<int> alphas;
    for (int frame = 0; frame < 31; ++frame) {
      Frame();
      for (const SDraw& d : device().draws) {
        if (d.texture != rig.Target(kTargetWhite) || d.target == rig.TargetSurface(kTargetScreen))
          continue;
        EXPECT_EQ(d.target, rig.TargetSurface(rig.game->TrailTarget));
        EXPECT_EQ(d.blending, 1u);
        alphas.push_back(static_cast<int>(d.color[0] >> 24));
      }
    }
    ASSERT_EQ(alphas.size(), 30u) << c.step;
    EXPECT_EQ(std::vector<int>(alphas.begin(), alphas.begin() + 4), c.first);
    EXPECT_EQ(alphas.back(), c.last);
    EXPECT_EQ(rig.game->WhiteFadeCounter, 30);
  }
}

TEST_F(FrameTest, PausedStageKeepsItsGlowAndTrailTargets) {
  CMover* glowing = Tagged(1, 0, 0);
  glowing->Glow = 1;
  auto timesDrawn = [&] {
    int n = 0;
    for (const SDraw& d : device().draws) n += d.texture == sheet->GetTexture();
    return n;
  };
  int trail = rig.game->TrailTarget;
  Frame();
  EXPECT_EQ(timesDrawn(), 2);
  EXPECT_EQ(rig.game->TrailTarget, 5 - trail);
  ASSERT_EQ(DrawsInto(5 - trail).size(), 1u);  // the glow copy

  rig.stage.Paused = 1;
  Frame();
  Frame();
  EXPECT_EQ(timesDrawn(), 1);
  EXPECT_EQ(rig.game->TrailTarget, 5 - trail);
}

TEST_F(FrameTest, TrailFrameComposesInTheAfterimageTarget) {
  rig.game->Trail = 1;
  Frame();
  const int now = rig.game->TrailTarget;
  const int before = 5 - now;
  std::vector<const SDraw*> into = DrawsInto(now);
  ASSERT_EQ(into.size(), 2u);
  EXPECT_EQ(into[0]->texture, rig.Target(kTargetScreen));
  EXPECT_EQ(into[1]->texture, rig.Target(before));
  EXPECT_NEAR(into[1]->MinX(), -6.4f, 1e-3);
  EXPECT_NEAR(into[1]->MaxY(), 484.8f, 1e-3);
  EXPECT_NEAR(into[1]->u[3], 0.625f, 1e-5);
  EXPECT_NEAR(into[1]->v[3], 0.46875f, 1e-5);
  EXPECT_EQ(into[1]->color[0] >> 24, 254u);
  const SDraw& last = device().draws.back();
  EXPECT_EQ(last.texture, rig.Target(now));
  EXPECT_EQ(last.blending, 0u);  // the composed picture replaces the back buffer
  EXPECT_EQ(device().GetRenderState(qm::RenderState::AlphaBlendEnable), 1u);
}

TEST_F(FrameTest, ResetReleasesAndRemakesTheTargets) {
  Tagged(1, 0, 0);
  rig.game->Draw();
  int resets = device().resets;
  device().SimulateLoss(0);
  rig.game->Render();  // the device is ready to be reset: lost hook, reset, reset hook
  EXPECT_EQ(device().resets, resets + 1);
  EXPECT_EQ(device().TestCooperativeLevel(), qm::DeviceState::Ok);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(rig.game->Targets[static_cast<size_t>(i)], nullptr);
    EXPECT_NE(rig.game->TargetDepth[static_cast<size_t>(i)], nullptr);
  }
  ASSERT_NE(rig.game->BackBuffer, nullptr);
  Frame();
  EXPECT_NE(WorldImage(), nullptr);
  EXPECT_EQ(device().draws.back().target, rig.game->BackBuffer);
}

TEST_F(FrameTest, StartClearsWorldAndScreenAndRestoresTheBackBuffer) {
  rig.game->TimeScale = 0.25f;
  device().Forget();
  rig.game->Start();
  ASSERT_EQ(device().clears.size(), 2u);
  EXPECT_EQ(device().clears[0].target, rig.TargetSurface(kTargetWorld));
  EXPECT_EQ(device().clears[1].target, rig.TargetSurface(kTargetScreen));
  EXPECT_EQ(device().clears[1].color, 0xFF000000u);
  EXPECT_EQ(device().events.back().target, rig.game->BackBuffer);
  EXPECT_FLOAT_EQ(rig.game->TimeScale, 1.0f);
}

}  // namespace
