// A glyph drawn by the OpenGL device under the offscreen video driver: the texels'
// alpha and the vertex colour reach the screen as the game expects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/font_tex.h"
#include "engine/graphics_device.h"
#include "platform/sdl_window.h"

namespace {

bool CiRequiresEverything() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

TEST(FontTexGl, ATintedGlyphOnTheBackBuffer) {
  if (access(qm::FontFilePath(qm::FontFace::Gothic).c_str(), R_OK) != 0) {
    if (CiRequiresEverything()) FAIL() << "the gothic font is missing";
    GTEST_SKIP() << "the gothic font is missing";
  }
  // One window and device for the whole test program, as the game has, kept to its end.
  static qm::Window* window = [] {
    qm::WindowClass windowClass;
    windowClass.name = "qm-glyph-test";
    qm::SdlWindows().RegisterClass(windowClass);
    return qm::SdlWindows()
        .CreateWindow("qm-glyph-test", "glyph", qm::kStyleVisible | qm::kStyleCaption, 0, 0, 64, 32)
        .release();
  }();
  static CGraphicsDevice* graphics = window ? new CGraphicsDevice(window) : nullptr;
  if (!graphics || !graphics->GetDevice()) {
    if (CiRequiresEverything()) FAIL() << "no GL device";
    GTEST_SKIP() << "no GL device";
  }
  qm::Device* device = graphics->GetDevice();
  {
    CFontTex glyph(device, 24, "あ", 0);
    ASSERT_NE(glyph.GetTexture(), nullptr);
    ASSERT_TRUE(graphics->BeginScene());
    graphics->Clear(0xFF000000);
    const uint32_t red = 0xFFFF0000;
    glyph.Draw({8, 4, red, 0, 0}, {32, 4, red, 1, 0}, {8, 28, red, 0, 1}, {32, 28, red, 1, 1});
    graphics->EndScene();
  }
  qm::Surface* back = nullptr;
  ASSERT_TRUE(device->GetBackBuffer(0, 0, &back));
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(device->ReadSurfacePixels(back, pixels, w, h));
  back->Release();
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 32);
  int red = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = pixels[y * w + x] & 0x00FFFFFF;
      EXPECT_EQ(p & 0x0000FFFF, 0u) << "only red reaches the screen, at " << x << "," << y;
      bool inside = x >= 8 && x < 32 && y >= 4 && y < 28;
      if (!inside) {
        EXPECT_EQ(p, 0u) << "outside the quad at " << x << "," << y;
      }
      red += p == 0xFF0000;
    }
  }
  EXPECT_GT(red, 20) << "fully covered texels";
}

}  // namespace
