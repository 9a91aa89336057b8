// Real pixels from the OpenGL device under SDL's offscreen driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/graphics_device.h"
#include "engine/texture.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/png.h"
#include "platform/window.h"

namespace {

// Gives each test a window and a device of its own, plus helpers to draw into an off-screen target
// and read its pixels back. Without a usable device a test is skipped, except under CI, where it
// fails so that lost coverage is noticed.
class Pixels : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& windows = qm::SdlWindows();
    windows.RegisterClass(qm::WindowClass{"PixelTest", qm::DefWindowProc, {}});
    window_ = windows.CreateWindow("PixelTest", "PixelTest", qm::kStyleVisible | qm::kStyleCaption,
                                   0, 0, 640, 480);
    // The device receives a bare pointer to the window, so window_ has to outlive graphics_.
    if (window_) graphics_ = std::make_unique<CGraphicsDevice>(window_.get());
    if (!graphics_ || !graphics_->GetDevice()) {
      const char* ci = std::getenv("CI");
      if (ci && std::strcmp(ci, "true") == 0) FAIL() << "no GL device under the offscreen driver";
      GTEST_SKIP() << "no GL device";
    }
    d = graphics_->GetDevice();
  }
  // The reverse of the set-up: the held surface goes before the device that made it, and the
  // device before its window. A skipped SetUp still comes through here, with some of these empty.
  void TearDown() override {
    qm::SafeRelease(targetSurface_);
    graphics_.reset();
    window_.reset();
  }

  // A render target of the given size, made current and cleared.
  CTexture* Target(int w, int h, uint32_t clear) {
    target_ = std::make_unique<CTexture>(d, w, h);
    EXPECT_NE(target_->GetTexture(), nullptr);
    // GetSurfaceLevel overwrites the pointer with a new reference, so a surface left from an
    // earlier call has to be released first or it would leak.
    qm::SafeRelease(targetSurface_);
    target_->GetTexture()->GetSurfaceLevel(0, &targetSurface_);
    d->SetRenderTarget(0, targetSurface_);
    d->Clear(qm::kClearTarget, clear, 1.0f, 0);
    return target_.get();
  }

  std::vector<uint32_t> Read(qm::Surface* s, int& w, int& h) {
    std::vector<uint32_t> px;
    EXPECT_TRUE(d->ReadSurfacePixels(s, px, w, h));
    return px;
  }
  std::vector<uint32_t> ReadTarget() {
    int w, h;
    return Read(targetSurface_, w, h);
  }

  // An entry made from a picture, as the package reader would hand it over.
  ARCHIVE_ENTRY Entry(const qm::Image& image) {
    // The entry points into bytes_ and owns nothing: it is valid until the next call of Entry, so
    // a texture has to be built from it before then.
    EXPECT_TRUE(qm::EncodePng(image, bytes_));
    ARCHIVE_ENTRY e;
    e.name = "picture.png";
    e.size = static_cast<uint32_t>(bytes_.size());
    e.data = bytes_.data();
    return e;
  }

  static qm::Image Solid(int w, int h, uint32_t argb) {
    qm::Image image;
    image.width = w;
    image.height = h;
    // Widened before multiplying, so the product is not computed in int.
    image.pixels.assign(static_cast<size_t>(w) * h, argb);
    return image;
  }

  // Borrowed from graphics_ and not released by the fixture.
  qm::Device* d = nullptr;
  std::unique_ptr<qm::Window> window_;
  std::unique_ptr<CGraphicsDevice> graphics_;
  std::unique_ptr<CTexture> target_;
  // A counted reference held next to target_; null until Target is first called.
  qm::Surface* targetSurface_ = nullptr;
  std::vector<unsigned char> bytes_;
};

// Colours are packed as ARGB: shift 24 gives alpha, 16 red, 8 green and 0 blue.
int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

TEST_F(Pixels, AQuadFromZeroTo32CoversExactlyPixels0To31) {
  Target(64, 64, 0xFF000000);
  ARCHIVE_ENTRY e = Entry(Solid(2, 2, 0xFFFFFFFF));
  CTexture white(d, &e);
  white.DrawRect(0, 0, 32, 32, 0, 0, 1, 1, 0xFFFFFFFF);
  std::vector<uint32_t> px = ReadTarget();
  // Runs two pixels beyond the far edges, so a quad that is one pixel too large or shifted by one
  // fails as well. Rows are 64 pixels apart.
  for (int y = 0; y < 34; ++y) {
    for (int x = 0; x < 34; ++x) {
      uint32_t expected = (x < 32 && y < 32) ? 0xFFFFFFFF : 0xFF000000;
      ASSERT_EQ(px[y * 64 + x], expected) << "pixel " << x << "," << y;
    }
  }
  // No width or height: nothing at all.
  Target(64, 64, 0xFF000000);
  // The colour is opaque white, so even a single pixel touched by an empty rectangle would show.
  white.DrawRect(8, 8, 0, 0, 0, 0, 1, 1, 0xFFFFFFFF);
  for (uint32_t p : ReadTarget()) ASSERT_EQ(p, 0xFF000000u);
}

TEST_F(Pixels, A100By60PictureReportsA128By64SurfaceAndDrawsWhole) {
  // Red encodes the column and green the row, while blue alternates like a chessboard, so a shift
  // by one pixel or any smoothing changes values. The largest, 99 * 2 and 59 * 4, still fit into a
  // byte.
  qm::Image image = Solid(100, 60, 0);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x)
      image.pixels[y * 100 + x] = 0xFF000000u | (x * 2 << 16) | (y * 4 << 8) | ((x + y) & 1) * 255;
  ARCHIVE_ENTRY e = Entry(image);
  CTexture picture(d, &e);
  // The surface is rounded up to powers of two, 100 to 128 and 60 to 64, while the image size
  // stays that of the picture.
  EXPECT_EQ(picture.GetWidth(), 128);
  EXPECT_EQ(picture.GetHeight(), 64);
  EXPECT_EQ(picture.GetImageWidth(), 100);
  EXPECT_EQ(picture.GetImageHeight(), 60);
  Target(128, 128, 0xFF0000FF);
  // Texture coordinates from 0 to 1 span the picture and not the padded surface; otherwise the 100
  // by 60 pixels would also take in padding and fail to match texel for texel.
  picture.DrawRect(0, 0, 100, 60, 0, 0, 1, 1, 0xFFFFFFFF);
  std::vector<uint32_t> px = ReadTarget();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(px[y * 128 + x], image.At(x, y)) << x << "," << y;
  // The first pixel below the picture, and then the first one to its right, keep the clear colour.
  EXPECT_EQ(px[60 * 128], 0xFF0000FFu);
  EXPECT_EQ(px[100], 0xFF0000FFu);
}

TEST_F(Pixels, ModulateMultipliesTexelAndVertexColour) {
  ARCHIVE_ENTRY e = Entry(Solid(4, 4, 0xC080FF40));
  CTexture texel(d, &e);
  Target(16, 16, 0x00000000);
  texel.DrawRect(0, 0, 16, 16, 0, 0, 1, 1, 0x80FF8000);
  uint32_t p = ReadTarget()[5 * 16 + 5];
  // Pairs of a channel's shift and the product of its two factors. Dividing by 255 gives the
  // expected byte: alpha is 192 * 128 / 255, about 96, and red is 128 * 255 / 255 = 128. Blue is
  // zero because the vertex colour has none.
  const int expected[4][2] = {{24, 0xC0 * 0x80}, {16, 0x80 * 0xFF}, {8, 0xFF * 0x80}, {0, 0}};
  for (const auto& c : expected) EXPECT_NEAR(Channel(p, c[0]), c[1] / 255.0, 1.0) << c[0];
}

TEST_F(Pixels, BlendingUsesTheColourFactorsForAlphaToo) {
  ARCHIVE_ENTRY e = Entry(Solid(2, 2, 0xFFFFFFFF));
  CTexture white(d, &e);
  Target(16, 16, 0x00000000);
  d->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
  d->SetRenderState(qm::RenderState::DestBlend, qm::kBlendInvSrcAlpha);
  // Vertex alpha 0x80 is about one half. Over the transparent black target, colour becomes 1 * 0.5
  // = 128, while alpha is multiplied by itself and drops to 64.
  white.DrawRect(0, 0, 16, 16, 0, 0, 1, 1, 0x80FFFFFF);
  uint32_t p = ReadTarget()[0];
  // Alpha is 0.5 * 0.5 + 0 * 0.5, not 0.5 as a separate alpha blend would give.
  EXPECT_NEAR(Channel(p, 24), 64, 1);
  EXPECT_NEAR(Channel(p, 16), 128, 1);
  d->SetRenderState(qm::RenderState::AlphaBlendEnable, 0);
}

// OpenGL counts rows from the bottom, so drawing into a texture and then drawing that texture can
// turn the picture over. Bands of different colour at the top and bottom reveal it.
TEST_F(Pixels, ARenderTargetDrawnBackStaysTheRightWayUp) {
  // Draw red over the top rows and green over the bottom rows of a target with a depth surface.
  CTexture* target = Target(64, 64, 0xFF000000);
  qm::Surface* depth = nullptr;
  ASSERT_TRUE(d->CreateDepthStencilSurface(64, 64, qm::Format::D16, 0, 0, true, &depth));
  d->SetDepthStencilSurface(depth);
  d->Clear(qm::kClearTarget | qm::kClearZBuffer, 0xFF000000, 1.0f, 0);
  DrawColorRect(d, 0, 0, 64, 8, 0xFFFF0000);
  DrawColorRect(d, 0, 56, 64, 8, 0xFF00FF00);
  // Then draw the target onto the back buffer.
  qm::Surface* back = nullptr;
  ASSERT_TRUE(d->GetBackBuffer(0, 0, &back));
  d->SetRenderTarget(0, back);
  // The depth surface measures 64 by 64 and belongs to the target; the back buffer is far larger,
  // so it is detached before drawing there.
  d->SetDepthStencilSurface(nullptr);
  graphics_->Clear(0xFF000000);
  target->DrawRect(0, 0, 64, 64, 0, 0, 1, 1, 0xFFFFFFFF);
  int w, h;
  std::vector<uint32_t> px = Read(back, w, h);
  ASSERT_EQ(w, 640);
  // Row 2 lies in the red band (0 to 7), row 60 in the green one (56 to 63), and row 30 in the
  // untouched middle. A flip would swap the first two.
  EXPECT_EQ(px[2 * w + 10], 0xFFFF0000u);
  EXPECT_EQ(px[60 * w + 10], 0xFF00FF00u);
  EXPECT_EQ(px[30 * w + 10], 0xFF000000u);
  EXPECT_TRUE(graphics_->Present());
  qm::SafeRelease(back);
  qm::SafeRelease(depth);
}

TEST_F(Pixels, TheGamesOwn36ByteVerticesFromAVertexBufferAreNotShifted) {
  Target(32, 32, 0xFF000000);
  // The fields follow the order the format flags describe: position with rhw, colour, then two
  // texture coordinate pairs. That is 16 + 4 + 16 = 36 bytes, and this size is passed as the
  // stride.
  struct Vertex {
    float x, y, z, rhw;
    uint32_t color;
    float u0, v0, u1, v1;
  };
  static_assert(sizeof(Vertex) == 36);
  constexpr uint32_t fvf = qm::kFvfXyzRhw | qm::kFvfDiffuse | qm::kFvfTex2;
  qm::VertexBuffer* vb = nullptr;
  ASSERT_TRUE(d->CreateVertexBuffer(4 * sizeof(Vertex), 0, fvf, qm::Pool::Managed, &vb));
  void* p = nullptr;
  ASSERT_TRUE(vb->Lock(0, 0, &p, 0));
  const Vertex quad[4] = {{0, 0, 0, 1, 0xFF00FFFF, 0, 0, 0, 0},
                          {16, 0, 0, 1, 0xFF00FFFF, 1, 0, 1, 0},
                          {0, 16, 0, 1, 0xFF00FFFF, 0, 1, 0, 1},
                          {16, 16, 0, 1, 0xFF00FFFF, 1, 1, 1, 1}};
  std::memcpy(p, quad, sizeof quad);
  vb->Unlock();
  // No texture is bound here, so the stage is told to pass its second argument, the vertex colour,
  // straight through for both colour and alpha.
  d->SetTextureStageState(0, qm::TextureStageState::ColorOp, qm::kTopSelectArg2);
  d->SetTextureStageState(0, qm::TextureStageState::ColorArg2, qm::kTaDiffuse);
  d->SetTextureStageState(0, qm::TextureStageState::AlphaOp, qm::kTopSelectArg2);
  d->SetTextureStageState(0, qm::TextureStageState::AlphaArg2, qm::kTaDiffuse);
  d->SetStreamSource(0, vb, 0, sizeof(Vertex));
  d->SetFVF(fvf);
  d->SetRenderState(qm::RenderState::ZEnable, 0);
  // Two triangles from a strip use all four vertices.
  EXPECT_TRUE(d->DrawPrimitive(qm::PrimitiveType::TriangleStrip, 0, 2));
  std::vector<uint32_t> px = ReadTarget();
  EXPECT_EQ(px[0], 0xFF00FFFFu);
  // Corners at 0 and 16 must fill pixels 0 to 15 exactly: (15, 15) is the last one lit, and (16,
  // 16) and (16, 15) stay black. A shift to the right or downwards would leave pixel (0, 0) black.
  EXPECT_EQ(px[15 * 32 + 15], 0xFF00FFFFu);
  EXPECT_EQ(px[16 * 32 + 16], 0xFF000000u);
  EXPECT_EQ(px[15 * 32 + 16], 0xFF000000u);
  // Unbinds the buffer from the device before the test gives up its reference.
  d->SetStreamSource(0, nullptr, 0, 0);
  qm::SafeRelease(vb);
}

TEST_F(Pixels, CountsClockwiseOnScreenAsFrontAndCullsTheOtherTurn) {
  Target(32, 32, 0xFF000000);
  // With y pointing down, going from top left to top right to bottom left is a clockwise turn.
  SScreenVertex clockwise[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                {16, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                {0, 16, 0, 1, 0xFFFFFFFF, 0, 0}};
  // Starts at its top left corner, goes down and then to the top right, which turns the other way.
  SScreenVertex counter[3] = {{16, 16, 0, 1, 0xFFFFFFFF, 0, 0},
                              {16, 32, 0, 1, 0xFFFFFFFF, 0, 0},
                              {32, 16, 0, 1, 0xFFFFFFFF, 0, 0}};
  d->SetTextureStageState(0, qm::TextureStageState::ColorOp, qm::kTopSelectArg2);
  d->SetTextureStageState(0, qm::TextureStageState::AlphaOp, qm::kTopSelectArg2);
  d->SetFVF(kScreenVertexFvf);
  d->DrawPrimitiveUP(qm::PrimitiveType::TriangleList, 1, clockwise, sizeof(SScreenVertex));
  d->DrawPrimitiveUP(qm::PrimitiveType::TriangleList, 1, counter, sizeof(SScreenVertex));
  std::vector<uint32_t> px = ReadTarget();
  EXPECT_EQ(px[2 * 32 + 2], 0xFFFFFFFFu);
  // (18, 18) lies well inside the second triangle, so it can be black only if that triangle was
  // culled.
  EXPECT_EQ(px[18 * 32 + 18], 0xFF000000u);
}

TEST_F(Pixels, AMissingOrBrokenPictureGivesATextureThatDrawsNothing) {
  qm::LogCapture log;
  // Begins like a PNG signature but breaks off into other bytes.
  std::vector<unsigned char> junk = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4};
  ARCHIVE_ENTRY broken;
  broken.size = static_cast<uint32_t>(junk.size());
  broken.data = junk.data();
  ARCHIVE_ENTRY truncated = Entry(Solid(8, 8, 0xFFFFFFFF));
  // Halves the stated size and leaves the data alone, so the decoder sees a valid start that ends
  // too early.
  truncated.size /= 2;
  // A reader in which no name is found, so the texture below gets a null entry together with a
  // reader that is not null.
  struct NoEntries {
    const ARCHIVE_ENTRY* Find(const char*) { return nullptr; }
    std::string LastError() const { return ""; }
  } reader;
  std::vector<std::unique_ptr<CTexture>> textures;
  textures.push_back(std::make_unique<CTexture>(d, &broken));
  textures.push_back(std::make_unique<CTexture>(d, &truncated));
  textures.push_back(std::make_unique<CTexture>(d, static_cast<const ARCHIVE_ENTRY*>(nullptr)));
  // With a reader, a missing name reads no file even when one of that name exists.
  std::string onDisk = std::string(QM_BINARY_DIR) + "/pixels-on-disk.png";
  std::vector<unsigned char> png;
  ASSERT_TRUE(qm::EncodePng(Solid(4, 4, 0xFFFFFFFF), png));
  ASSERT_TRUE(qm::WriteFileAtomic(onDisk, png.data(), png.size()));
  textures.push_back(std::make_unique<CTexture>(d, onDisk.c_str(), &reader));
  textures.push_back(std::make_unique<CTexture>(d, "/no/such/picture.png"));
  Target(16, 16, 0xFF102030);
  for (auto& t : textures) {
    EXPECT_EQ(t->GetTexture(), nullptr);
    // One sum covers all four sizes, which a failed load has to leave at zero.
    EXPECT_EQ(t->GetWidth() + t->GetHeight() + t->GetImageWidth() + t->GetImageHeight(), 0);
    // Drawing an empty texture must be harmless, so callers need not check whether the picture was
    // loaded.
    t->DrawRect(0, 0, 16, 16, 0, 0, 1, 1, 0xFFFFFFFF);
  }
  for (uint32_t p : ReadTarget()) ASSERT_EQ(p, 0xFF102030u);
  // Without a reader the name is a path.
  CTexture fromFile(d, onDisk.c_str(), nullptr);
  EXPECT_EQ(fromFile.GetWidth(), 4);
}

TEST_F(Pixels, DebugTextIsWhiteAndLeavesTheStatesAlone) {
  if (!graphics_->DebugFont) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) FAIL() << "no debug font";
    GTEST_SKIP() << "no debug font";
  }
  Target(128, 32, 0xFF000000);
  // Set to off beforehand, so that the check at the end shows the text drawing put the state back,
  // whatever it needed meanwhile.
  d->SetRenderState(qm::RenderState::AlphaBlendEnable, 0);
  graphics_->DrawDebugText("mTime = 10", 2, 2);
  int lit = 0;
  std::vector<uint32_t> px = ReadTarget();
  // Counts fully white pixels only. The exact shape depends on the font, so the test asks for a
  // minimum and not for a pattern.
  for (uint32_t p : px) lit += p == 0xFFFFFFFF;
  EXPECT_GT(lit, 20);
  // One line of text starting at y = 2 must not reach row 20, nor may its background.
  for (int x = 0; x < 128; ++x) EXPECT_EQ(px[20 * 128 + x], 0xFF000000u) << x;
  EXPECT_EQ(d->GetRenderState(qm::RenderState::AlphaBlendEnable), 0u);
}

TEST_F(Pixels, TheRealDeviceRefusesAResetWhileATargetIsHeld) {
  qm::LogCapture log;
  // A render target has to be gone before the device can be reset. Holding this one makes the
  // reset fail and leaves the device waiting for another attempt, which the cooperative level
  // reports.
  CTexture target(d, 1024, 1024);
  EXPECT_FALSE(graphics_->Reset());
  EXPECT_EQ(d->TestCooperativeLevel(), qm::DeviceState::NotReset);
}

TEST_F(Pixels, ResetKeepsDrawing) {
  // No render target may be held across the reset, or it would be refused as in the test before.
  qm::SafeRelease(targetSurface_);
  // The new size is stored here and takes effect with Reset.
  graphics_->SetWidth(320);
  graphics_->SetHeight(240);
  ASSERT_TRUE(graphics_->Reset());
  EXPECT_EQ(graphics_->GetWidth(), 320);
  qm::Surface* back = nullptr;
  // Fetched after the reset, since the back buffer is made anew at the new size.
  ASSERT_TRUE(d->GetBackBuffer(0, 0, &back));
  graphics_->Clear(0xFF336699);
  int w, h;
  std::vector<uint32_t> px = Read(back, w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(px[100], 0xFF336699u);
  EXPECT_TRUE(graphics_->Present());
  qm::SafeRelease(back);
}

}  // namespace

namespace {

TEST_F(Pixels, FullScreenKeepsTheAskedForBackBufferAndComesBack) {
  qm::SafeRelease(targetSurface_);
  graphics_->SetFullScreen(true);
  graphics_->SetRefreshRate(60);
  ASSERT_TRUE(graphics_->Reset());
  // The size asked for is kept in full screen, whatever the size of the display.
  EXPECT_EQ(graphics_->GetWidth(), 640);
  EXPECT_EQ(graphics_->GetHeight(), 480);
  EXPECT_TRUE(window_->IsFullScreen());
  graphics_->Clear(0xFF00FF00);
  EXPECT_TRUE(graphics_->Present());
  graphics_->SetFullScreen(false);
  // Leaving full screen also needs a reset; the window then has to return to its former client
  // size of 640 by 480.
  ASSERT_TRUE(graphics_->Reset());
  EXPECT_FALSE(window_->IsFullScreen());
  int w = 0, h = 0;
  window_->GetClientSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

}  // namespace
