// The screens a player sees, with the demo data, on the OpenGL device under the
// offscreen driver: every pixel that the frame's and the device's shortcuts put on the
// back buffer is the one that drawing everything whole, the plain way, puts there.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/screen_rig.h"
#include "game/frame.h"
#include "platform/gl_device.h"
#include "render_fixture.h"

namespace {

using bench::CScreenGame;
using bench::EScreen;
using bench::SFrameCounters;

// The ripple start whose rows reach furthest left, and that shift.
int32_t WidestLeftShift(int& widest) {
  int32_t best = 0;
  widest = 0;
  for (int32_t start = 0; start < 126; ++start) {
    float phase = static_cast<float>(start) * 0.05f;
    for (int r = 0; r < kRippleRows; ++r) {
      phase += 0.05f;
      const int shift = static_cast<int16_t>(std::sin(static_cast<double>(phase)) * 32.0);
      if (shift < widest) widest = shift, best = start;
    }
  }
  return best;
}

class RealScreensGl : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = std::string(QM_GAME_DIR) + "/";
    if (!std::filesystem::exists(dir + "data/MainData.bin")) {
#ifdef QM_HAS_GAMEDATA
      if (render_test::CiRequiresEverything()) FAIL() << "no demo data in " << dir;
#endif
      GTEST_SKIP() << "no demo data in " << dir << " (configured without it)";
    }
    game = std::make_unique<CScreenGame>(dir);
    if (!game->Device()) {
      if (render_test::CiRequiresEverything()) FAIL() << "no GL device";
      GTEST_SKIP() << "no GL device";
    }
  }
  void TearDown() override {
    UseFrameShortcuts(true);
    if (game && game->Device()) qm::UseGlShortcuts(game->Device(), true);
    game.reset();
  }

  // The back buffer after one render with the shortcuts on or off. The screen target's
  // alpha falls short of opaque at the edges of glyphs, so the picture laid over the
  // back buffer lets a trace of what was there show; both renders start from black.
  std::vector<uint32_t> Render(bool shortcuts) {
    UseFrameShortcuts(shortcuts);
    qm::UseGlShortcuts(game->Device(), shortcuts);
    game->game->RestoreRenderTarget();
    game->Device()->Clear(qm::kClearTarget, 0xFF000000, 1.0f, 0);
    game->game->Render();
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(game->Device()->ReadSurfacePixels(game->game->BackBuffer, pixels, w, h));
    UseFrameShortcuts(true);
    qm::UseGlShortcuts(game->Device(), true);
    return pixels;
  }

  std::unique_ptr<CScreenGame> game;
};

TEST_F(RealScreensGl, ShortcutsDrawThePixelsOfThePlainWay) {
  struct Case {
    EScreen screen;
    const char* name;
  } cases[] = {{EScreen::Title, "title"},
               {EScreen::Select, "chapter select"},
               {EScreen::Event, "event line"},
               {EScreen::Puzzle, "busiest puzzle stage"},
               {EScreen::Action, "action stage"}};
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(game->Enter(c.screen, error)) << c.name << ": " << error;
    int widest = 0;
    if (c.screen == EScreen::Select) {
      g_wavePhase = WidestLeftShift(widest);
      ASSERT_LE(widest, -31);
    }
    const SFrameCounters counters(*game->game);
    const std::vector<uint32_t> fast = Render(true);
    counters.Restore(*game->game);
    const std::vector<uint32_t> plain = Render(false);
    ASSERT_EQ(fast.size(), 640u * 480u) << c.name;
    ASSERT_EQ(plain.size(), fast.size()) << c.name;
    // The window, which the back buffer may be, shows no alpha and keeps none.
    int differ = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
      if (((fast[i] ^ plain[i]) & 0xFFFFFF) == 0) continue;
      if (differ++ < 5)
        ADD_FAILURE() << c.name << " at " << i % 640 << "," << i / 640 << std::hex << ": "
                      << fast[i] << " where the plain way gives " << plain[i];
    }
    EXPECT_EQ(differ, 0) << c.name;
    if (c.screen == EScreen::Select) {
      // The rows shifted furthest left bring in black at the right edge.
      int grey = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 640 + widest; x < 640; ++x) {
          const uint32_t p = fast[static_cast<size_t>(y * 640 + x)] & 0xFFFFFF;
          grey += p == 0xC0C0C0;
        }
      EXPECT_EQ(grey, 0);
    }
  }
}

}  // namespace
