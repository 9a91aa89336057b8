// The frame pipeline on the OpenGL device under the offscreen video driver: the
// pixels that reach the back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "game/frame.h"
#include "game/mover.h"
#include "platform/gl_device.h"
#include "render_fixture.h"

namespace {

using render_test::GameRig;

class FrameGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<GameRig>(nullptr);
    if (!rig->Device()) {
      if (render_test::CiRequiresEverything()) FAIL() << "no GL device";
      GTEST_SKIP() << "no GL device";
    }
  }
  void TearDown() override { rig.reset(); }

  // Renders one frame and reads the 640 x 480 back buffer.
  std::vector<uint32_t> Frame() {
    rig->game->Render();
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(rig->Device()->ReadSurfacePixels(rig->game->BackBuffer, pixels, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    return pixels;
  }
  static int Red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }

  std::unique_ptr<GameRig> rig;
};

TEST_F(FrameGlTest, WhiteFadeAtHalfBlendsItsAlphaLikeItsColour) {
  // The plate goes onto the clear glow target with alpha 128/255, which leaves that
  // target at colour 128 and alpha 128 * 128 / 255 = 64; laid over the picture it then
  // adds a quarter of white: 32 over black, and over white 32 + 255 * 191 / 255.
  struct Case {
    uint32_t screen;
    int expected;
  } cases[] = {{0xFF000000, 32}, {0xFFFFFFFF, 223}};
  for (const Case& c : cases) {
    rig->game->ScreenColor = c.screen;
    rig->game->WhiteFadeFrames = 2;
    rig->game->WhiteFadeCounter = 1;
    rig->game->WhiteFadeStep = 128.0f;
    std::vector<uint32_t> pixels = Frame();
    for (size_t at : {size_t{0}, size_t{320 + 240 * 640}, pixels.size() - 1}) {
      EXPECT_NEAR(Red(pixels[at]), c.expected, 2) << std::hex << c.screen;
      EXPECT_EQ(pixels[at] & 0xFF, (pixels[at] >> 16) & 0xFF);
    }
  }
}

TEST_F(FrameGlTest, WorldCopyAtZoomOneIsTexelExact) {
  std::vector<uint32_t> texels(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      texels[static_cast<size_t>(y * 64 + x)] = 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 |
                                                static_cast<uint32_t>(y * 4) << 8 | 0x55;
  CTexture* picture = rig->MakeTexture(64, 64);
  static_cast<render_test::CTestTexture*>(picture)->Write(texels);
  rig->Sprite(picture, 100, 50, 64, 64, 1, 0);
  rig->game->ViewCenter = {320, 240};  // world x 100 is screen x 20
  std::vector<uint32_t> pixels = Frame();
  int wrong = 0;
  for (int y = 40; y < 130; ++y) {
    for (int x = 10; x < 100; ++x) {
      bool inside = x >= 20 && x < 84 && y >= 50 && y < 114;
      uint32_t want = inside ? texels[static_cast<size_t>((y - 50) * 64 + (x - 20))] : 0xFF000000u;
      uint32_t got = pixels[static_cast<size_t>(y * 640 + x)] | 0xFF000000u;
      if (got != want && wrong++ < 5)
        ADD_FAILURE() << x << "," << y << std::hex << " " << got << " want " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(FrameGlTest, OneRippledRow) {
  // Every column of the picture has its own colour.
  std::vector<uint32_t> texels(1024 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 1024; ++x)
      texels[static_cast<size_t>(y * 1024 + x)] =
          0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(x >> 8) << 8;
  auto* picture = new render_test::CTestTexture(rig->Device(), 1024, 16);
  picture->Write(texels);
  rig->owned.push_back(picture);
  CMover* background = rig->Sprite(picture, 0, 0, 1024, 16, 0, kKindScreen);
  background->Wave = 1;
  g_wavePhase = 0;
  std::vector<uint32_t> pixels = Frame();
  auto column = [&](int x, int y) {
    uint32_t p = pixels[static_cast<size_t>(y * 640 + x)];
    return static_cast<int>(((p >> 8) & 0xFF) << 8 | ((p >> 16) & 0xFF));
  };
  // Row 10 moves right by trunc(sin(0.55) * 32) = 16; the columns it uncovers keep
  // what was there. Row 0 moves by 1.
  for (int x = 0; x < 640; ++x) {
    ASSERT_EQ(column(x, 10), x < 16 ? x : x - 16) << x;
    ASSERT_EQ(column(x, 0), x < 1 ? x : x - 1) << x;
  }
  EXPECT_EQ(pixels[static_cast<size_t>(20 * 640 + 5)] | 0xFF000000u, 0xFF000000u);
}

TEST_F(FrameGlTest, EveryRippledRowTakesItsOwnShift) {
  // Every texel of the picture has its own colour: column in red and green, row in blue.
  std::vector<uint32_t> texels(1024 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 1024; ++x)
      texels[static_cast<size_t>(y * 1024 + x)] =
          0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(x >> 8) << 8 |
          static_cast<uint32_t>(y & 0xFF);
  auto* picture = new render_test::CTestTexture(rig->Device(), 1024, 480);
  picture->Write(texels);
  rig->owned.push_back(picture);
  rig->Sprite(picture, 0, 0, 1024, 480, 0, kKindScreen)->Wave = 1;
  for (int32_t start : {0, 41, 97}) {
    g_wavePhase = start;
    std::vector<uint32_t> pixels = Frame();
    float phase = static_cast<float>(start) * 0.05f;
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
      phase += 0.05f;
      const int shift =
          static_cast<int16_t>(std::sin(static_cast<double>(phase)) * kRippleAmplitude);
      for (int x = 0; x < 640; ++x) {
        const int from = x < shift ? x : x - shift;  // uncovered columns keep what was there
        const uint32_t want = texels[static_cast<size_t>(y * 1024 + from)];
        const uint32_t got = pixels[static_cast<size_t>(y * 640 + x)] | 0xFF000000u;
        if (got != want && wrong++ < 5)
          ADD_FAILURE() << "phase " << start << " at " << x << "," << y << std::hex << ": " << got
                        << " want " << want;
      }
    }
    EXPECT_EQ(wrong, 0) << start;
  }
}

// The shift trunc(sin(phase) * 32) of each of the 480 rows, as a ripple at g_wavePhase
// start gives them.
std::vector<int> RippleShifts(int32_t start) {
  std::vector<int> shifts;
  float phase = static_cast<float>(start) * 0.05f;
  for (int r = 0; r < kRippleRows; ++r) {
    phase += 0.05f;
    shifts.push_back(static_cast<int16_t>(std::sin(static_cast<double>(phase)) * kRippleAmplitude));
  }
  return shifts;
}

TEST_F(FrameGlTest, RowsShiftedLeftBringInBlackWhereNothingWasDrawn) {
  // A grey screen colour, as the puzzle player sets it, under a background of the
  // screen's size and a plate that reaches 16 columns past it: rows a ripple shifts
  // left show the plate and then black, never the grey.
  rig->game->ScreenColor = 0xFFC0C0C0;
  CMover* plate = rig->Sprite(rig->MakeTexture(32, 32, 0xFF000000), 0, 0, 32, 32, 0, kKindScreen);
  plate->Scale = {40.0f, 30.0f};  // from -624 to 656
  rig->Sprite(rig->MakeTexture(640, 480, 0xFF3060A0), 0, 0, 640, 480, 1, kKindScreen)->Wave = 1;
  g_wavePhase = 0;
  std::vector<uint32_t> pixels = Frame();
  const std::vector<int> shifts = RippleShifts(0);
  int wrong = 0, widest = 0;
  for (int y = 0; y < kRippleRows; ++y) {
    widest = std::min(widest, shifts[static_cast<size_t>(y)]);
    for (int x = 0; x < 640; ++x) {
      const bool brought = x >= 640 + shifts[static_cast<size_t>(y)];
      const uint32_t want = brought ? 0xFF000000u : 0xFF3060A0u;
      const uint32_t got = pixels[static_cast<size_t>(y * 640 + x)] | 0xFF000000u;
      if (got != want && wrong++ < 5)
        ADD_FAILURE() << x << "," << y << std::hex << ": " << got << " want " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(widest, -31);
}

// Frames drawn with the frame's and the device's shortcuts on or off.
class FrameShortcutsGlTest : public FrameGlTest {
 protected:
  void TearDown() override {
    UseFrameShortcuts(true);
    if (rig && rig->Device()) qm::UseGlShortcuts(rig->Device(), true);
    FrameGlTest::TearDown();
  }
  void Shortcuts(bool on) {
    UseFrameShortcuts(on);
    qm::UseGlShortcuts(rig->Device(), on);
  }
};

TEST_F(FrameShortcutsGlTest, TrailAfterFramesWithoutGlowReadsAClearPicture) {
  // A glowing sprite leaves its mark in one afterimage target; then nothing glows for
  // two frames, and then the trail starts and reads that target as the previous picture.
  auto run = [&](bool shortcuts) {
    rig.reset();
    rig = std::make_unique<GameRig>(nullptr);
    Shortcuts(shortcuts);
    CMover* glow = rig->Sprite(rig->MakeTexture(64, 64, 0xFFFF4000), 300, 200, 64, 64, 0, 0);
    glow->Glow = 1;
    rig->game->ViewCenter = {320, 240};
    Frame();
    glow->Glow = 0;
    Frame();
    Frame();
    rig->game->Trail = 1;
    return Frame();
  };
  const std::vector<uint32_t> fast = run(true), plain = run(false);
  ASSERT_EQ(fast.size(), plain.size());
  size_t differ = 0;
  for (size_t i = 0; i < fast.size(); ++i) differ += fast[i] != plain[i];
  EXPECT_EQ(differ, 0u);
}

// Drawing as the default does, but by itself.
class COwnDraw : public CMover {
 public:
  void Draw() override { CMover::Draw(); }
};
QM_TASK_FITS(COwnDraw);

TEST_F(FrameGlTest, SpritesDrawnTogetherBlendAsDrawnOneByOne) {
  CTexture* picture = rig->MakeTexture(32, 32, 0xC0FF8040);
  auto screenTarget = [&] {
    rig->game->Render();
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(rig->Device()->ReadSurfacePixels(rig->TargetSurface(1), pixels, w, h));
    return pixels;
  };
  auto place = [&](CMover* m, int i) {
    m->Texture = picture;
    m->SetSize(32, 32);
    m->SetPos(static_cast<float>(100 + 9 * i), static_cast<float>(80 + 5 * i));
    m->Angle = 0.3f * static_cast<float>(i);
    m->Kind = kKindScreen;
    m->Additive = i == 3;
    m->SetColor(SColor(0xFFFFFFFFu - static_cast<uint32_t>(i) * 0x11223300u));
  };
  for (int i = 0; i < 6; ++i) place(new CMover(), i);
  std::vector<uint32_t> together = screenTarget();
  rig->game->Tasks->DeleteAll();
  for (int i = 0; i < 6; ++i) place(new COwnDraw(), i);
  std::vector<uint32_t> alone = screenTarget();
  ASSERT_EQ(together.size(), alone.size());
  size_t differ = 0;
  for (size_t i = 0; i < together.size(); ++i) differ += together[i] != alone[i];
  EXPECT_EQ(differ, 0u);
  EXPECT_NE(together[static_cast<size_t>(90 * 1024 + 110)], 0xFF000000u);
}

// The screen pass's cover and its one-pass ripple against the plain way, pixel for
// pixel, in the scenes where they apply and in those next to them where they must not:
// something not black where shifted rows read, a mirrored or a half-pixel-offset
// background (texel edges under pixel centres), a background whose texels wrap.
TEST_F(FrameShortcutsGlTest, CoversAndOnePassRipplesGiveThePlainPixels) {
  std::mt19937 random(11);
  auto picture = [&](int w, int h) {
    std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
    for (uint32_t& t : texels) t = 0xFF000000u | (static_cast<uint32_t>(random()) & 0xFFFFFF);
    auto* texture = new render_test::CTestTexture(rig->Device(), w, h);
    texture->Write(texels);
    rig->owned.push_back(texture);
    return texture;
  };
  auto plate = [&](uint32_t color, int layer) {
    CMover* m = rig->Sprite(rig->MakeTexture(32, 32), 0, 0, 32, 32, layer, kKindScreen, color);
    m->Scale = {40.0f, 30.0f};
  };
  struct Case {
    const char* what;
    std::function<void()> scene;
  } cases[] = {
      {"select: the plate at rest, then the background",
       [&] {
         plate(0xFF000000, 3);
         rig->Sprite(picture(640, 480), 0, 0, 640, 480, 5, kKindScreen)->Wave = 1;
       }},
      {"something of colour where shifted rows read",
       [&] {
         plate(0xFF000000, 3);
         rig->Sprite(rig->MakeTexture(32, 32), 600, 100, 80, 200, 4, kKindScreen, 0x80FF2040);
         rig->Sprite(picture(640, 480), 0, 0, 640, 480, 5, kKindScreen)->Wave = 1;
       }},
      {"a mirrored background",
       [&] {
         plate(0xFF000000, 3);
         CMover* m = rig->Sprite(picture(640, 480), 0, 0, 640, 480, 5, kKindScreen);
         m->Wave = 1;
         m->Mirror = 1;
       }},
      {"a background half a pixel off, stretched twice",
       [&] {
         CMover* m = rig->Sprite(picture(320, 240), 0, 0, 640, 480, 0, kKindScreen);
         m->Scale = {2.0f, 2.0f};
         m->SetPos(319.5f, 239.5f);  // scaled about its centre: from -0.5 to 1279.5
         m->Wave = 1;
       }},
      {"title: a tinted background whose texels wrap, an overlay over it",
       [&] {
         CMover* m = rig->Sprite(picture(640, 480), 0, 0, 1024, 1024, 0, kKindScreen, 0xFFC0C0C0);
         m->Wave = 1;
         rig->Sprite(rig->MakeTexture(64, 64, 0x80FFFFFF), 0, 0, 1024, 1024, 0, kKindScreen);
       }},
      {"a black cover, sprites over it",
       [&] {
         plate(0xFF000000, 3);
         rig->Sprite(picture(64, 64), 100, 100, 64, 64, 4, kKindScreen, 0xC0FFFFFF);
       }},
  };
  for (const Case& c : cases) {
    for (int32_t phase : {0, 40, 97}) {
      std::vector<uint32_t> pictures[2];
      for (bool shortcuts : {true, false}) {
        rig.reset();
        random.seed(11);
        rig = std::make_unique<GameRig>(nullptr);
        rig->game->ScreenColor = 0xFFC0C0C0;
        Shortcuts(shortcuts);
        c.scene();
        g_wavePhase = phase;
        rig->game->RestoreRenderTarget();
        rig->Device()->Clear(qm::kClearTarget, 0xFF000000, 1.0f, 0);
        pictures[shortcuts] = Frame();
      }
      ASSERT_EQ(pictures[0].size(), pictures[1].size());
      int differ = 0;
      for (size_t i = 0; i < pictures[0].size(); ++i)
        if (((pictures[0][i] ^ pictures[1][i]) & 0xFFFFFF) != 0 && differ++ < 3)
          ADD_FAILURE() << c.what << ", phase " << phase << ", at " << i % 640 << "," << i / 640
                        << std::hex << ": " << pictures[1][i] << " where the plain way gives "
                        << pictures[0][i];
      EXPECT_EQ(differ, 0) << c.what << ", phase " << phase;
    }
  }
}

}  // namespace
