/*
 * Runs CGraphicsDevice against a fake window system and a fake graphics system, and checks what it
 * asks for, what it reports and what state survives a failure. Each test builds a DeviceRig and
 * creates its device on that rig's window. The outcome is then read from two sides: the device's
 * own getters and public fields, and the requests and attempts the fake recorded. Refused modes
 * are set in the fake before the device is constructed, and reset failures before the call to
 * Reset that should meet them.
 */
#include "engine/graphics_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/debug_font.h"
#include "platform/fake_gfx.h"
#include "platform/fake_window.h"
#include "platform/log.h"

namespace {

using Mode = qm::FakeGraphicsSystem::Mode;

// Members are destroyed in reverse order, so the window goes before the system that created it.
// Tests declare the rig before the device, which makes the device go first of all.
struct DeviceRig {
  qm::FakeWindowSystem windows;
  qm::FakeGraphicsSystem graphics;
  std::unique_ptr<qm::Window> window;

  DeviceRig() {
    // The class has to be registered first, because CreateWindow refers to it by name.
    windows.RegisterClass(qm::WindowClass{"DeviceTest", qm::DefWindowProc, {}});
    window = windows.CreateWindow("DeviceTest", "DeviceTest", qm::kStyleVisible | qm::kStyleCaption,
                                  0, 0, 640, 480);
  }
};

// Only the exact value "true" counts. It turns a missing font from a skipped test into a failed
// one.
bool CiRequires() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

TEST(GraphicsDevice, StartsWindowedAtTheClientSizeWithA16BitDepthBuffer) {
  DeviceRig rig;
  CGraphicsDevice device(rig.window.get(), &rig.graphics);
  ASSERT_NE(device.GetDevice(), nullptr);
  // An assertion rather than an expectation, since the next line indexes the first request.
  ASSERT_EQ(rig.graphics.requests.size(), 1u);
  const qm::PresentParameters& p = rig.graphics.requests[0];
  EXPECT_EQ(p.backBufferWidth, 640);
  EXPECT_EQ(p.backBufferHeight, 480);
  EXPECT_TRUE(p.windowed);
  EXPECT_TRUE(p.enableAutoDepthStencil);
  EXPECT_EQ(p.autoDepthStencilFormat, qm::Format::D16);
  EXPECT_EQ(p.fullScreenRefreshRate, 0);
  EXPECT_EQ(p.presentationInterval, 1);
  EXPECT_EQ(device.GetWidth(), 640);
  EXPECT_EQ(device.GetHeight(), 480);
  // The request leaves the refresh rate at 0, yet the device reports the actual 60.
  EXPECT_EQ(device.GetRefreshRate(), 60);
  EXPECT_EQ(device.FlipParity, 1);
  // The first mode was accepted, so no fallback may be tried.
  EXPECT_EQ(rig.graphics.attempts.size(), 1u);
}

TEST(GraphicsDevice, TheRateIsReportedOnlyWhenPresentsWaitForTheRetrace) {
  DeviceRig rig;
  rig.graphics.swapIntervalAccepted = false;
  CGraphicsDevice device(rig.window.get(), &rig.graphics);
  EXPECT_EQ(device.GetRefreshRate(), 0);
}

TEST(GraphicsDevice, CreationFallsBackInOrderToTheReferenceDevice) {
  const Mode order[] = {
      {qm::DeviceType::Hal, qm::VertexProcessing::Mixed},
      {qm::DeviceType::Hal, qm::VertexProcessing::Hardware},
      {qm::DeviceType::Hal, qm::VertexProcessing::Software},
      {qm::DeviceType::Ref, qm::VertexProcessing::Software},
  };
  DeviceRig rig;
  // With three modes refused only the fourth can succeed, and the attempts must list all four in
  // this order.
  rig.graphics.refused = {order[0], order[1], order[2]};
  CGraphicsDevice device(rig.window.get(), &rig.graphics);
  EXPECT_NE(device.GetDevice(), nullptr);
  EXPECT_EQ(rig.graphics.attempts, std::vector<Mode>(order, order + 4));

  DeviceRig none;
  none.graphics.refused = {order[0], order[1], order[2], order[3]};
  qm::LogCapture log;
  CGraphicsDevice failed(none.window.get(), &none.graphics);
  EXPECT_EQ(failed.GetDevice(), nullptr);
  // Without a device, Reset and Present report failure. Clear and DrawDebugText have no result to
  // check; they only have to return.
  EXPECT_FALSE(failed.Reset());
  EXPECT_FALSE(failed.Present());
  failed.Clear(0);
  failed.DrawDebugText("nothing", 0, 0);
}

TEST(GraphicsDevice, FlipParityAndFixFlip) {
  DeviceRig rig;
  CGraphicsDevice device(rig.window.get(), &rig.graphics);
  qm::Device* d = device.GetDevice();
  EXPECT_TRUE(device.Present());
  EXPECT_TRUE(device.Present());
  // Parity starts at 1 and each successful present flips it, so two presents give 1, 0, 1. FixFlip
  // then has nothing to do and the count stays at 2. After a third present parity is 0, so FixFlip
  // presents once more: count 4, parity 1.
  EXPECT_EQ(device.FlipParity, 1);
  device.FixFlip();
  EXPECT_EQ(d->PresentCount(), 2);
  EXPECT_TRUE(device.Present());
  EXPECT_EQ(device.FlipParity, 0);
  device.FixFlip();
  EXPECT_EQ(d->PresentCount(), 4);
  EXPECT_EQ(device.FlipParity, 1);
  // A failed present changes nothing.
  d->BeginScene();
  EXPECT_FALSE(device.Present());
  EXPECT_EQ(device.FlipParity, 1);
  d->EndScene();
}

TEST(GraphicsDevice, AFailedResetKeepsSizeRateAndParityAndHasNoFont) {
  DeviceRig rig;
  CGraphicsDevice device(rig.window.get(), &rig.graphics);
  // Moves parity to 0, away from its starting value, so that a failed reset which restored it to 1
  // would show.
  device.Present();
  // Just one reset fails; the second call below goes through.
  rig.graphics.failResets = 1;
  device.SetWidth(800);
  device.SetHeight(600);
  EXPECT_FALSE(device.Reset());
  EXPECT_EQ(device.FlipParity, 0);
  EXPECT_EQ(device.GetRefreshRate(), 60);
  EXPECT_EQ(device.DebugFont, nullptr);
  EXPECT_EQ(device.GetDevice()->TestCooperativeLevel(), qm::DeviceState::NotReset);
  // The size set before the failed attempt is still the one this reset applies, and only success
  // puts parity back to 1.
  EXPECT_TRUE(device.Reset());
  EXPECT_EQ(device.GetWidth(), 800);
  EXPECT_EQ(device.GetHeight(), 600);
  EXPECT_EQ(device.FlipParity, 1);
}

TEST(GraphicsDevice, SeveralResetsLeaveExactlyOneDebugFont) {
  if (qm::GothicFontPath().empty()) {
    if (CiRequires()) FAIL() << "no gothic font installed";
    GTEST_SKIP() << "no gothic font installed";
  }
  // The live count is shared by the whole process, so the test compares with the value found here
  // instead of with 0.
  int before = qm::DebugFont::LiveCount();
  DeviceRig rig;
  {
    CGraphicsDevice device(rig.window.get(), &rig.graphics);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(device.Reset());
    EXPECT_EQ(qm::DebugFont::LiveCount(), before + 1);
    // The font is managed memory; it never blocks a reset.
    EXPECT_EQ(device.GetDevice()->BlockingReferenceCount(), 0u);
  }
  EXPECT_EQ(qm::DebugFont::LiveCount(), before);
}

TEST(GraphicsDevice, LightsAreStoredWithTheirDirectionNormalised) {
  DeviceRig rig;
  CGraphicsDevice device(rig.window.get(), &rig.graphics);
  // The vector (-1, -1, -1) has length 1.73205, so each direction component becomes -1 / 1.73205 =
  // -0.57735. The position keeps the raw -1.
  device.SetWhiteLight(0, qm::kLightDirectional, -1, -1, -1, 1000);
  qm::Light light;
  ASSERT_TRUE(device.GetDevice()->GetLight(0, light));
  EXPECT_TRUE(device.GetDevice()->GetLightEnable(0));
  EXPECT_EQ(device.GetDevice()->GetRenderState(qm::RenderState::Lighting), 1u);
  EXPECT_EQ(light.type, static_cast<uint32_t>(qm::kLightDirectional));
  EXPECT_NEAR(light.direction.x, -0.57735f, 1e-4);
  EXPECT_FLOAT_EQ(light.position.y, -1.0f);
  EXPECT_FLOAT_EQ(light.diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(light.range, 1000.0f);
}

}  // namespace
