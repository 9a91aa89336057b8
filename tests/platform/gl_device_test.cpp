// The OpenGL device's shortcuts (a program per stage combination, depth work left
// until a draw needs it, texel fills for clears, copies for one-to-one quads) against
// GL's plain way: one scene drawn both ways must come out the same in every pixel.
#include "platform/gl_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/gfx.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kFvf = qm::kFvfXyzRhw | qm::kFvfDiffuse | qm::kFvfTex1;
struct Vertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

class GlShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& windows = qm::SdlWindows();
    windows.RegisterClass(qm::WindowClass{"GlShortcuts", qm::DefWindowProc, {}});
    window_ = windows.CreateWindow("GlShortcuts", "GlShortcuts", qm::kStyleVisible, 0, 0, 320, 240);
    qm::PresentParameters params;
    params.deviceWindow = window_.get();
    params.enableAutoDepthStencil = true;
    if (window_)
      qm::OpenGLGraphics().CreateDevice(0, qm::DeviceType::Hal, qm::VertexProcessing::Mixed,
                                        window_.get(), params, &d);
    if (!d) {
      const char* ci = std::getenv("CI");
      if (ci && std::strcmp(ci, "true") == 0) FAIL() << "no GL device under the offscreen driver";
      GTEST_SKIP() << "no GL device";
    }
  }
  void TearDown() override {
    qm::SafeRelease(d);
    window_.reset();
  }

  qm::Texture* Picture(int w, int h, qm::Format format, std::mt19937& random) {
    qm::Texture* t = nullptr;
    EXPECT_TRUE(d->CreateTexture(w, h, 1, 0, format, qm::Pool::Managed, &t));
    qm::LockedRect rect;
    if (t && t->LockRect(0, &rect, qm::kLockDiscard)) {
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(rect.bits) +
                                                static_cast<size_t>(y) * rect.pitch);
        for (int x = 0; x < w; ++x) row[x] = static_cast<uint32_t>(random());
      }
      t->UnlockRect(0);
    }
    return t;
  }
  qm::Texture* Target(int size) {
    qm::Texture* t = nullptr;
    EXPECT_TRUE(d->CreateTexture(size, size, 1, qm::kUsageRenderTarget, qm::Format::A8R8G8B8,
                                 qm::Pool::Default, &t));
    return t;
  }
  qm::Surface* Depth(int size) {
    qm::Surface* s = nullptr;
    EXPECT_TRUE(d->CreateDepthStencilSurface(size, size, qm::Format::D16, 0, 0, true, &s));
    return s;
  }
  void SetTarget(qm::Texture* t, qm::Surface* depth) {
    qm::Surface* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    d->SetRenderTarget(0, level);
    d->SetDepthStencilSurface(depth);
    level->Release();
  }
  void Stage(uint32_t colorOp, uint32_t c1, uint32_t c2, uint32_t alphaOp, uint32_t a1,
             uint32_t a2) {
    using S = qm::TextureStageState;
    d->SetTextureStageState(0, S::ColorOp, colorOp);
    d->SetTextureStageState(0, S::ColorArg1, c1);
    d->SetTextureStageState(0, S::ColorArg2, c2);
    d->SetTextureStageState(0, S::AlphaOp, alphaOp);
    d->SetTextureStageState(0, S::AlphaArg1, a1);
    d->SetTextureStageState(0, S::AlphaArg2, a2);
  }
  void Blend(bool on, uint32_t src = qm::kBlendSrcAlpha, uint32_t dest = qm::kBlendInvSrcAlpha) {
    d->SetRenderState(qm::RenderState::AlphaBlendEnable, on ? 1 : 0);
    d->SetRenderState(qm::RenderState::SrcBlend, src);
    d->SetRenderState(qm::RenderState::DestBlend, dest);
  }
  // A quad as the game's own copies send it: a strip, corners in reading order.
  void Strip(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
             uint32_t color = 0xFFFFFFFF, float z = 0.0f) {
    const Vertex v[4] = {{x0, y0, z, 1, color, u0, v0},
                         {x1, y0, z, 1, color, u1, v0},
                         {x0, y1, z, 1, color, u0, v1},
                         {x1, y1, z, 1, color, u1, v1}};
    d->SetFVF(kFvf);
    EXPECT_TRUE(d->DrawPrimitiveUP(qm::PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex)));
  }
  // A list of two triangles with a colour of its own at each corner.
  void Sprite(float x, float y, float w, float h, const uint32_t colors[4], float z = 0.0f) {
    const Vertex c[4] = {{x - 0.5f, y - 0.5f, z, 1, colors[0], 0.1f, 0.1f},
                         {x + w - 0.5f, y - 0.5f, z, 1, colors[1], 0.9f, 0.15f},
                         {x - 0.5f, y + h - 0.5f, z, 1, colors[2], 0.05f, 0.8f},
                         {x + w - 0.5f, y + h - 0.5f, z, 1, colors[3], 0.95f, 0.9f}};
    const Vertex v[6] = {c[0], c[1], c[2], c[2], c[1], c[3]};
    d->SetFVF(kFvf);
    EXPECT_TRUE(d->DrawPrimitiveUP(qm::PrimitiveType::TriangleList, 2, v, sizeof(Vertex)));
  }
  std::vector<uint32_t> Read(qm::Texture* t) {
    qm::Surface* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(d->ReadSurfacePixels(level, px, w, h));
    level->Release();
    return px;
  }

  // Draws the scene into fresh targets and reads them back: the picture copied from,
  // the canvas, and a target whose depth was cleared once long before.
  struct Pixels {
    std::vector<uint32_t> source, canvas, worn, back, backTested;
  };
  std::vector<uint32_t> ReadBack() {
    qm::Surface* back = nullptr;
    d->GetBackBuffer(0, 0, &back);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(d->ReadSurfacePixels(back, px, w, h));
    back->Release();
    // The window, which the back buffer may be, keeps no alpha.
    for (uint32_t& p : px) p |= 0xFF000000u;
    return px;
  }
  Pixels Scene(bool shortcuts) {
    EXPECT_TRUE(qm::UseGlShortcuts(d, shortcuts));
    qm::Surface* autoDepth = nullptr;
    d->GetDepthStencilSurface(&autoDepth);
    std::mt19937 random(7);
    qm::Texture* picture = Picture(64, 64, qm::Format::A8R8G8B8, random);
    qm::Texture* opaque = Picture(32, 32, qm::Format::X8R8G8B8, random);
    qm::Texture* source = Target(256);
    qm::Texture* canvas = Target(256);
    qm::Texture* worn = Target(256);
    qm::Surface* depth = Depth(256);
    qm::Surface* wornDepth = Depth(256);
    auto colors = [&](uint32_t out[4]) {
      for (int i = 0; i < 4; ++i) out[i] = static_cast<uint32_t>(random());
    };
    uint32_t c[4];

    // A picture to copy from, with alpha of every kind.
    SetTarget(source, nullptr);
    d->Clear(qm::kClearTarget, 0x80402010, 1.0f, 0);
    d->SetTexture(0, picture);
    Stage(qm::kTopModulate, qm::kTaTexture, qm::kTaDiffuse, qm::kTopModulate, qm::kTaTexture,
          qm::kTaDiffuse);
    Blend(true);
    for (int i = 0; i < 12; ++i) {
      colors(c);
      Sprite(static_cast<float>(i * 19 % 200), static_cast<float>(i * 37 % 200), 61, 45, c);
    }

    // Every stage combination, with and without a texture, blended and not, tested
    // against a depth buffer that only deferred writes have touched.
    SetTarget(canvas, depth);
    d->Clear(qm::kClearTarget | qm::kClearZBuffer, 0xFF203040, 1.0f, 0);
    const uint32_t ops[] = {
        qm::kTopDisable,    qm::kTopSelectArg1, qm::kTopSelectArg2, qm::kTopModulate,
        qm::kTopModulate2x, qm::kTopModulate4x, qm::kTopAdd,        9};
    const uint32_t args[][2] = {{qm::kTaTexture, qm::kTaDiffuse},
                                {qm::kTaDiffuse, qm::kTaTexture},
                                {qm::kTaTexture, qm::kTaTexture},
                                {qm::kTaCurrent, qm::kTaDiffuse}};
    int cell = 0;
    for (uint32_t colorOp : ops) {
      for (const auto& ca : args) {
        const uint32_t alphaOp = ops[(cell * 3 + 1) % 8];
        const auto& aa = args[cell % 4];
        Stage(colorOp, ca[0], ca[1], alphaOp, aa[0], aa[1]);
        d->SetTexture(0, cell % 3 == 2 ? nullptr : picture);
        Blend(cell % 2 == 1, cell % 4 == 1 ? qm::kBlendSrcAlpha : qm::kBlendOne,
              cell % 4 == 1 ? qm::kBlendInvSrcAlpha : qm::kBlendOne);
        colors(c);
        Sprite(static_cast<float>(cell % 16 * 16), static_cast<float>(cell / 16 * 16), 15, 15, c);
        ++cell;
      }
    }

    // Depth that a draw does test: where the deferred quads wrote 0 a quad at 0.5
    // fails, and shows in the gaps between them and below; a greater-than test passes
    // only on them, a less-than test at 0 only beside them.
    Stage(qm::kTopModulate, qm::kTaTexture, qm::kTaDiffuse, qm::kTopSelectArg1, qm::kTaTexture,
          qm::kTaDiffuse);
    d->SetTexture(0, picture);
    Blend(false);
    colors(c);
    Sprite(0, 8, 256, 40, c, 0.5f);
    d->SetRenderState(qm::RenderState::ZFunc, qm::kCmpGreater);
    colors(c);
    Sprite(40, 20, 60, 30, c, 0.25f);
    d->SetRenderState(qm::RenderState::ZFunc, qm::kCmpLess);
    colors(c);
    Sprite(100, 0, 80, 12, c);
    d->SetRenderState(qm::RenderState::ZFunc, qm::kCmpLessEqual);
    d->SetRenderState(qm::RenderState::ZWriteEnable, 0);
    colors(c);
    Sprite(30, 70, 40, 40, c);
    d->SetRenderState(qm::RenderState::ZWriteEnable, 1);
    // Culled: nothing, depth included.
    d->SetRenderState(qm::RenderState::CullMode, qm::kCullCW);
    colors(c);
    Sprite(120, 70, 30, 30, c);
    d->SetRenderState(qm::RenderState::CullMode, qm::kCullCCW);
    colors(c);
    Sprite(110, 60, 50, 50, c, 0.75f);

    // Copies: one for one at whole pixels, also past the edges and from an offset;
    // on a texel edge; tinted; blended; from a picture whose alpha is ignored.
    d->SetRenderState(qm::RenderState::ZEnable, 0);
    Stage(qm::kTopModulate, qm::kTaTexture, qm::kTaDiffuse, qm::kTopModulate, qm::kTaTexture,
          qm::kTaDiffuse);
    d->SetTexture(0, source);
    const float t = 1.0f / 256.0f, nudge = t / 256.0f;
    Strip(100, 160, 150, 200, 10 * t + nudge, 20 * t + nudge, 60 * t + nudge, 60 * t + nudge);
    Strip(220, 140, 270, 180, 0 + nudge, 0 + nudge, 50 * t + nudge, 40 * t + nudge);
    Strip(-12, 200, 38, 250, 100 * t + nudge, 5 * t + nudge, 150 * t + nudge, 55 * t + nudge);
    Strip(0, 100, 40, 140, 30 * t, 30 * t, 70 * t, 70 * t);
    Strip(40, 100, 80, 140, 3 * t, 9 * t, 83 * t, 89 * t);
    Strip(160, 100, 200, 140, 3 * t + nudge, 9 * t + nudge, 43 * t + nudge, 49 * t + nudge,
          0xFFFF8040);
    Blend(true);
    Strip(200, 100, 240, 140, 3 * t + nudge, 9 * t + nudge, 43 * t + nudge, 49 * t + nudge);
    Blend(false);
    d->SetTexture(0, opaque);
    Strip(60, 200, 92, 232, nudge / 8, nudge / 8, 1 + nudge / 8, 1 + nudge / 8);
    // Cleared in part, colour and depth.
    d->Clear(qm::kClearTarget, 0xFF00FF00, 1.0f, 0, qm::Rect{230, 230, 300, 250});
    d->SetRenderState(qm::RenderState::ZEnable, 1);
    d->Clear(qm::kClearZBuffer, 0, 0.0f, 0, qm::Rect{0, 0, 64, 64});
    d->SetTexture(0, picture);
    colors(c);
    Sprite(50, 40, 40, 40, c, 0.5f);

    // A depth buffer that is never cleared again takes more deferred draws than it
    // keeps, then a draw that tests.
    SetTarget(worn, wornDepth);
    d->Clear(qm::kClearTarget | qm::kClearZBuffer, 0xFF000000, 0.625f, 0);
    for (int i = 0; i < 2000; ++i) {
      colors(c);
      Sprite(static_cast<float>(random() % 250), static_cast<float>(random() % 250), 6, 5, c);
    }
    colors(c);
    Sprite(0, 0, 256, 128, c, 0.75f);
    colors(c);
    Sprite(0, 64, 256, 192, c, 0.5f);

    Pixels pixels{Read(source), Read(canvas), Read(worn), {}, {}};

    // The back buffer: a copy, blended quads with a colour at each corner, edges on
    // pixel centres, a clear in part and a cut; then a draw that tests its depth.
    qm::Surface* back = nullptr;
    d->GetBackBuffer(0, 0, &back);
    d->SetRenderTarget(0, back);
    qm::SafeRelease(back);
    d->SetDepthStencilSurface(autoDepth);
    Blend(false);
    d->Clear(qm::kClearTarget | qm::kClearZBuffer, 0xFF101820, 1.0f, 0);
    d->SetTexture(0, canvas);
    Strip(10, 10, 266, 230, nudge, nudge, 1 + nudge, 220 * t + nudge);
    Blend(true);
    d->SetTexture(0, picture);
    for (int i = 0; i < 20; ++i) {
      colors(c);
      Sprite(static_cast<float>(random() % 300), static_cast<float>(random() % 220), 37, 29, c);
    }
    Strip(20, 150, 300, 235, 0.1f, 0.2f, 0.9f, 0.7f, 0xC0FF8040);
    d->Clear(qm::kClearTarget, 0xFF00FF00, 1.0f, 0, qm::Rect{5, 200, 60, 235});
    d->SetScissorRect(qm::Rect{30, 30, 200, 120});
    d->SetRenderState(qm::RenderState::ScissorTestEnable, 1);
    colors(c);
    Sprite(0, 0, 320, 240, c);
    d->SetRenderState(qm::RenderState::ScissorTestEnable, 0);
    pixels.back = ReadBack();
    d->SetRenderState(qm::RenderState::ZEnable, 1);
    d->SetRenderState(qm::RenderState::ZFunc, qm::kCmpGreater);
    colors(c);
    Sprite(100, 50, 150, 150, c, 0.5f);
    d->SetRenderState(qm::RenderState::ZFunc, qm::kCmpLessEqual);
    pixels.backTested = ReadBack();
    qm::SafeRelease(autoDepth);
    d->SetTexture(0, nullptr);
    for (qm::Texture* x : {picture, opaque, source, canvas, worn}) x->Release();
    depth->Release();
    wornDepth->Release();
    return pixels;
  }

  qm::Device* d = nullptr;
  std::unique_ptr<qm::Window> window_;
};

TEST_F(GlShortcuts, DrawTheSamePixelsAsThePlainWay) {
  const Pixels fast = Scene(true);
  const Pixels plain = Scene(false);
  auto compare = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                    const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i] && differ++ < 5)
        ADD_FAILURE() << what << " pixel " << i % 256 << "," << i / 256 << std::hex << ": " << a[i]
                      << " against " << b[i];
    }
    EXPECT_EQ(differ, 0u) << what;
  };
  compare(fast.source, plain.source, "source");
  compare(fast.canvas, plain.canvas, "canvas");
  compare(fast.worn, plain.worn, "worn");
  compare(fast.back, plain.back, "back buffer");
  compare(fast.backTested, plain.backTested, "back buffer after a depth test");
  // The first copy is the picture's texels from (10, 20) on, exactly.
  ASSERT_EQ(plain.canvas.size(), 256u * 256u);
  int wrong = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      wrong += plain.canvas[static_cast<size_t>((160 + y) * 256 + 100 + x)] !=
               plain.source[static_cast<size_t>((20 + y) * 256 + 10 + x)];
  EXPECT_EQ(wrong, 0);
}

TEST_F(GlShortcuts, TheScissorCutsDrawsAndCopiesButNotClears) {
  std::mt19937 random(3);
  qm::Texture* picture = Picture(64, 64, qm::Format::A8R8G8B8, random);
  qm::Texture* canvas = Target(64);
  d->SetTexture(0, picture);
  Stage(qm::kTopModulate, qm::kTaTexture, qm::kTaDiffuse, qm::kTopModulate, qm::kTaTexture,
        qm::kTaDiffuse);
  // A tinted quad draws; an untinted one-to-one unblended quad is a copy.
  for (uint32_t tint : {0xFF808080u, 0xFFFFFFFFu}) {
    for (bool shortcuts : {true, false}) {
      ASSERT_TRUE(qm::UseGlShortcuts(d, shortcuts));
      SetTarget(canvas, nullptr);
      Blend(false);
      d->Clear(qm::kClearTarget, 0xFF102030, 1.0f, 0);
      d->SetScissorRect(qm::Rect{10, 20, 50, 40});
      d->SetRenderState(qm::RenderState::ScissorTestEnable, 1);
      Strip(0, 0, 64, 64, 0, 0, 1, 1, tint);
      d->Clear(qm::kClearTarget, 0xFF405060, 1.0f, 0, qm::Rect{0, 0, 8, 8});
      d->SetRenderState(qm::RenderState::ScissorTestEnable, 0);
      const std::vector<uint32_t> px = Read(canvas);
      int wrong = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
          const bool drawn = x >= 10 && x < 50 && y >= 20 && y < 40;
          const uint32_t p = px[static_cast<size_t>(y * 64 + x)];
          if (x < 8 && y < 8)
            wrong += p != 0xFF405060u;
          else if (!drawn)
            wrong += p != 0xFF102030u;
          else
            wrong += p == 0xFF102030u;
        }
      EXPECT_EQ(wrong, 0) << std::hex << tint << " " << shortcuts;
    }
  }
  // A new target ends the cut.
  d->SetRenderState(qm::RenderState::ScissorTestEnable, 1);
  d->SetScissorRect(qm::Rect{0, 0, 1, 1});
  SetTarget(canvas, nullptr);
  EXPECT_EQ(d->GetScissorRect().right, 64);
  d->SetRenderState(qm::RenderState::ScissorTestEnable, 0);
  picture->Release();
  canvas->Release();
}

// A texture is made once: a picture's from its texels, anything else transparent black,
// with no texels to copy from.
TEST_F(GlShortcuts, TexturesStartWithTheirTexelsOrTransparentBlack) {
  std::vector<uint32_t> texels(24 * 10);
  for (size_t i = 0; i < texels.size(); ++i)
    texels[i] = 0x80000000u | static_cast<uint32_t>(i * 977);
  qm::Texture* picture = nullptr;
  ASSERT_TRUE(d->CreateTextureWithStorage(32, 16, 24, 10, qm::Format::A8R8G8B8, qm::Pool::Managed,
                                          &picture, texels));
  qm::Texture* target = Target(64);
  qm::Texture* blank = nullptr;
  ASSERT_TRUE(d->CreateTexture(16, 16, 1, 0, qm::Format::A8R8G8B8, qm::Pool::Managed, &blank));
  qm::LockedRect rect;
  ASSERT_TRUE(picture->LockRect(0, &rect, qm::kLockReadOnly));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(reinterpret_cast<const uint32_t*>(static_cast<const char*>(rect.bits) +
                                                  y * rect.pitch)[x],
                texels[static_cast<size_t>(y * 24 + x)])
          << x << "," << y;
  picture->UnlockRect(0);
  EXPECT_EQ(Read(target), std::vector<uint32_t>(64 * 64, 0));
  ASSERT_TRUE(blank->LockRect(0, &rect, qm::kLockReadOnly));
  EXPECT_EQ(std::vector<uint32_t>(static_cast<const uint32_t*>(rect.bits),
                                  static_cast<const uint32_t*>(rect.bits) + 16 * 16),
            std::vector<uint32_t>(16 * 16, 0));
  blank->UnlockRect(0);
  picture->Release();
  target->Release();
  blank->Release();
}

// A ripple: each shifted row of a quad shows the picture where its shift takes it, and
// its own texel where the shift would take it off [0, limit); past the picture's edge
// border addressing gives the border colour. The same with the shortcuts on and off,
// and into a target whose picture is then moved about.
TEST_F(GlShortcuts, ShiftedRowsShowThePictureWhereTheirShiftTakesThem) {
  std::mt19937 random(7);
  qm::Texture* picture = Picture(48, 16, qm::Format::A8R8G8B8, random);
  std::vector<uint32_t> texels;
  {
    qm::LockedRect rect;
    ASSERT_TRUE(picture->LockRect(0, &rect, qm::kLockReadOnly));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 48; ++x)
        texels.push_back(reinterpret_cast<const uint32_t*>(static_cast<const char*>(rect.bits) +
                                                           y * rect.pitch)[x]);
    picture->UnlockRect(0);
  }
  const int16_t shifts[12] = {0, 3, -3, 7, -7, 31, -31, 47, -47, 1, -1, 60};
  const int rows = 12, limit = 40;
  for (bool shortcuts : {true, false}) {
    qm::UseGlShortcuts(d, shortcuts);
    qm::Texture* canvas = Target(64);
    SetTarget(canvas, nullptr);
    d->Clear(qm::kClearTarget, 0xFF102030, 1.0f, 0);
    Blend(false);
    Stage(qm::kTopModulate, qm::kTaTexture, qm::kTaDiffuse, qm::kTopModulate, qm::kTaTexture,
          qm::kTaDiffuse);
    d->SetTexture(0, picture);
    d->SetSamplerState(0, qm::SamplerState::AddressU, qm::kAddressBorder);
    d->SetSamplerState(0, qm::SamplerState::BorderColor, 0xFF00FF00);
    ASSERT_TRUE(d->SetRowShifts(shifts, rows, limit));
    Strip(-0.5f, -0.5f, 47.5f, 15.5f, 0, 0, 1, 1);
    ASSERT_TRUE(d->SetRowShifts(nullptr, 0, 0));
    EXPECT_FALSE(d->RowsShifted());
    d->SetSamplerState(0, qm::SamplerState::AddressU, qm::kAddressWrap);
    const std::vector<uint32_t> px = Read(canvas);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x) {
        uint32_t want = 0xFF102030u;
        if (x < 48) {
          const int from = y < rows ? x - shifts[y] : x;
          const int at = from >= 0 && from < limit ? from : x;
          want = at < 48 ? texels[static_cast<size_t>(y * 48 + at)] : 0xFF00FF00u;
        }
        const uint32_t got = px[static_cast<size_t>(y * 64 + x)];
        if (got != want && wrong++ < 4)
          ADD_FAILURE() << std::hex << got << " at " << std::dec << x << "," << y << " for "
                        << std::hex << want << " (shortcuts " << shortcuts << ")";
      }
    EXPECT_EQ(wrong, 0);
    canvas->Release();
  }
  qm::UseGlShortcuts(d, true);
  EXPECT_FALSE(d->SetRowShifts(shifts, qm::kMaxShiftedRows + 1, limit));
  picture->Release();
}

// A new target is transparent black wherever nothing was put, however it is first
// used: part of it cleared, a quad drawn into it, or read; even where the memory of a
// target just let go, full of colour, is used again.
TEST_F(GlShortcuts, ANewTargetIsTransparentBlackWhereverNothingWasPut) {
  for (int use = 0; use < 3; ++use) {
    for (int round = 0; round < 3; ++round) {
      qm::Texture* old = Target(128);
      SetTarget(old, nullptr);
      d->Clear(qm::kClearTarget, 0xFF7F3F1F, 1.0f, 0);
      Read(old);
      old->Release();
      qm::Texture* fresh = Target(128);
      SetTarget(fresh, nullptr);
      if (use == 0) d->Clear(qm::kClearTarget, 0xFF00FF00, 1.0f, 0, qm::Rect{0, 0, 8, 8});
      if (use == 1) {
        Blend(false);
        Stage(qm::kTopSelectArg2, qm::kTaTexture, qm::kTaDiffuse, qm::kTopSelectArg2,
              qm::kTaTexture, qm::kTaDiffuse);
        d->SetTexture(0, nullptr);
        Strip(-0.5f, -0.5f, 7.5f, 7.5f, 0, 0, 1, 1, 0xFF00FF00);
      }
      const std::vector<uint32_t> px = Read(fresh);
      int wrong = 0;
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
          const bool put = use < 2 && x < 8 && y < 8;
          wrong += px[static_cast<size_t>(y * 128 + x)] != (put ? 0xFF00FF00u : 0u);
        }
      EXPECT_EQ(wrong, 0) << "use " << use << ", round " << round;
      fresh->Release();
    }
  }
}

}  // namespace
