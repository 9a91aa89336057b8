// A window of any size shows the whole picture, as full screen does: the back buffer
// keeps the picture's 640 x 480, and presenting scales it to the window's height or
// width, pixel for pixel (no blend of neighbours), with black bars on the other sides.
// The real SDL window and OpenGL device under the offscreen driver; what the window
// shows is read back from its own framebuffer after the present.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics_device.h"
#include "fake_rig.h"
#include "platform/gfx.h"
#include "platform/sdl_window.h"

namespace {

constexpr int kW = 640, kH = 480;

// An 8 x 6 board of 80-pixel cells, each of its own colour, framed by a white line one
// pixel wide: a picture cut short or shifted by one pixel shows.
uint32_t Picture(int x, int y) {
  if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) return 0xFFFFFFFF;
  return 0xFF000000u | static_cast<uint32_t>(x / 80 * 30 + 20) << 16 |
         static_cast<uint32_t>(y / 80 * 40 + 20) << 8 | 0x80u;
}

void DrawPicture(qm::Device* d) {
  for (int cy = 0; cy < kH / 80; ++cy)
    for (int cx = 0; cx < kW / 80; ++cx)
      d->Clear(qm::kClearTarget, Picture(cx * 80 + 1, cy * 80 + 1), 1.0f, 0,
               qm::Rect{cx * 80, cy * 80, cx * 80 + 80, cy * 80 + 80});
  const qm::Rect frame[] = {{0, 0, kW, 1}, {0, kH - 1, kW, kH}, {0, 0, 1, kH}, {kW - 1, 0, kW, kH}};
  for (const qm::Rect& r : frame) d->Clear(qm::kClearTarget, 0xFFFFFFFF, 1.0f, 0, r);
}

// What the window shows, rows from the top, alpha left out.
std::vector<uint32_t> ReadWindow(SDL_Window* window, int& w, int& h) {
  SDL_GL_GetDrawableSize(window, &w, &h);
  GLint bound = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  std::vector<uint32_t> rows(static_cast<size_t>(w) * h);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
  std::vector<uint32_t> px(rows.size());
  for (int y = 0; y < h; ++y)
    std::copy_n(rows.begin() + static_cast<ptrdiff_t>(h - 1 - y) * w, w,
                px.begin() + static_cast<ptrdiff_t>(y) * w);
  for (uint32_t& p : px) p |= 0xFF000000u;
  return px;
}

TEST(WindowScale, AnyWindowShowsTheWholePictureScaledWithBlackBars) {
  const struct {
    std::vector<std::string> args;
    int windowW, windowH;  // the window's client size
    int x0, y0, w, h;      // where the picture lands in it
  } cases[] = {
      {{"q"}, 640, 480, 0, 0, 640, 480},
      {{"q", "-w", "1280", "-h", "960"}, 1280, 960, 0, 0, 1280, 960},
      {{"q", "-w", "1000", "-h", "600"}, 1000, 600, 100, 0, 800, 600},
      {{"q", "-ww", "640", "-wh", "960"}, 640, 960, 0, 240, 640, 480},
      {{"q", "-w", "320", "-h", "240"}, 320, 240, 0, 0, 320, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[2] + " x " + c.args[4] : "640 x 480");
    CGameSetup setup;
    setup.exeDir = "/nonexistent-game-folder/";
    setup.args = c.args;
    ProbeGame game(setup);
    qm::Device* d = game.Graphics->GetDevice();
    if (!d) {
      const char* ci = std::getenv("CI");
      if (ci && std::strcmp(ci, "true") == 0) FAIL() << "no GL device under the offscreen driver";
      GTEST_SKIP() << "no GL device";
    }
    EXPECT_EQ(game.Graphics->GetWidth(), kW) << "the back buffer keeps the picture's size";
    EXPECT_EQ(game.Graphics->GetHeight(), kH);
    game.onDraw = [d](ProbeGame&) { DrawPicture(d); };
    game.Render();
    game.Render();  // also once the back buffer has moved where its window wants it

    int w = 0, h = 0;
    const std::vector<uint32_t> px = ReadWindow(qm::SdlHandleOf(game.Window), w, h);
    ASSERT_EQ(w, c.windowW);
    ASSERT_EQ(h, c.windowH);
    const bool whole = c.w % kW == 0 && c.h % kH == 0;
    const int slack = whole ? 0 : 1;
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y) {
      for (int x = 0; x < w && wrong < 5; ++x) {
        const uint32_t p = px[static_cast<size_t>(y) * w + x];
        const bool inside = x >= c.x0 && x < c.x0 + c.w && y >= c.y0 && y < c.y0 + c.h;
        if (!inside) {
          if (p != 0xFF000000u) ++wrong, ADD_FAILURE() << "bar at " << x << "," << y << " " << p;
          continue;
        }
        // The picture's pixel under this one's centre; at a scale that is no whole
        // magnification, rounding may take its neighbour, but never a blend of the two.
        const int sx = std::min((2 * (x - c.x0) + 1) * kW / (2 * c.w), kW - 1);
        const int sy = std::min((2 * (y - c.y0) + 1) * kH / (2 * c.h), kH - 1);
        bool found = false;
        for (int dy = -slack; dy <= slack && !found; ++dy)
          for (int dx = -slack; dx <= slack && !found; ++dx)
            found = Picture(std::clamp(sx + dx, 0, kW - 1), std::clamp(sy + dy, 0, kH - 1)) == p;
        if (!found) ++wrong, ADD_FAILURE() << "at " << x << "," << y << " " << std::hex << p;
      }
    }
    // The frame's four sides reach the picture's edges in the window (a window smaller
    // than the picture may drop any one row or column of it).
    if (c.w < kW) continue;
    EXPECT_EQ(px[static_cast<size_t>(c.y0 + c.h / 2) * w + c.x0], 0xFFFFFFFFu);
    EXPECT_EQ(px[static_cast<size_t>(c.y0 + c.h / 2) * w + c.x0 + c.w - 1], 0xFFFFFFFFu);
    EXPECT_EQ(px[static_cast<size_t>(c.y0) * w + c.x0 + c.w / 2], 0xFFFFFFFFu);
    EXPECT_EQ(px[static_cast<size_t>(c.y0 + c.h - 1) * w + c.x0 + c.w / 2], 0xFFFFFFFFu);
  }
}

}  // namespace
