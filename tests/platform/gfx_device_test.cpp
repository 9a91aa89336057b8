// The resource and reset rules shared by every drawing backend, on the fake one.
#include <gtest/gtest.h>

#include "platform/fake_gfx.h"
#include "platform/fake_window.h"
#include "platform/log.h"

namespace {

// A fake window and a device of 320 by 240 for each test. The destructor body runs before the
// members are destroyed, so the device is released while its window and the graphics system still
// exist.
struct Rig {
  qm::FakeWindowSystem windows;
  qm::FakeGraphicsSystem graphics;
  std::unique_ptr<qm::Window> window;
  qm::Device* device = nullptr;
  qm::PresentParameters params;

  Rig() {
    windows.RegisterClass(qm::WindowClass{"GfxTest", qm::DefWindowProc, {}});
    window = windows.CreateWindow("GfxTest", "GfxTest", qm::kStyleVisible, 0, 0, 320, 240);
    params.deviceWindow = window.get();
    params.enableAutoDepthStencil = true;
    // device starts out null, so a creation that fails shows as a null pointer, which the first
    // test asserts against.
    graphics.CreateDevice(0, qm::DeviceType::Hal, qm::VertexProcessing::Mixed, window.get(), params,
                          &device);
  }
  ~Rig() { qm::SafeRelease(device); }
  bool Reset() {
    // Reset is handed a copy, so whatever it may write to its argument, the next call starts again
    // from the same params.
    qm::PresentParameters p = params;
    return device->Reset(p);
  }
};

TEST(DeviceReset, RefusedWhileDeviceMemoryOrASurfaceIsHeld) {
  Rig rig;
  ASSERT_NE(rig.device, nullptr);
  qm::LogCapture log;
  qm::Device* d = rig.device;

  qm::Texture* target = nullptr;
  // The refusal and the success below differ only in whether this default-pool texture is still
  // held, so the reference alone is what blocks.
  ASSERT_TRUE(d->CreateTexture(64, 64, 1, qm::kUsageRenderTarget, qm::Format::A8R8G8B8,
                               qm::Pool::Default, &target));
  EXPECT_FALSE(rig.Reset());
  qm::SafeRelease(target);
  EXPECT_TRUE(rig.Reset());

  // Each kind of reference blocks until it is given back.
  qm::Surface* back = nullptr;
  ASSERT_TRUE(d->GetBackBuffer(0, 0, &back));
  EXPECT_FALSE(rig.Reset());
  qm::SafeRelease(back);
  qm::Surface* depth = nullptr;
  ASSERT_TRUE(d->GetDepthStencilSurface(&depth));
  EXPECT_FALSE(rig.Reset());
  qm::SafeRelease(depth);
  ASSERT_TRUE(d->CreateDepthStencilSurface(64, 64, qm::Format::D16, 0, 0, true, &depth));
  EXPECT_FALSE(rig.Reset());
  qm::SafeRelease(depth);
  qm::VertexBuffer* vb = nullptr;
  ASSERT_TRUE(d->CreateVertexBuffer(144, 0, 0x244, qm::Pool::Default, &vb));
  EXPECT_FALSE(rig.Reset());
  qm::SafeRelease(vb);
  EXPECT_TRUE(rig.Reset());

  // Managed memory never blocks.
  qm::Texture* managed = nullptr;
  ASSERT_TRUE(d->CreateTexture(16, 16, 1, 0, qm::Format::A8R8G8B8, qm::Pool::Managed, &managed));
  // The same buffer as the one that blocked above, with only the pool changed, so the pool decides
  // whether a held buffer stops a reset.
  ASSERT_TRUE(d->CreateVertexBuffer(144, 0, 0x244, qm::Pool::Managed, &vb));
  EXPECT_TRUE(rig.Reset());
  qm::SafeRelease(managed);
  qm::SafeRelease(vb);
}

TEST(DeviceReset, WhatOnlyTheDeviceHoldsIsLetGo) {
  Rig rig;
  qm::Device* d = rig.device;
  qm::Texture* target = nullptr;
  qm::Surface* level = nullptr;
  qm::Surface* depth = nullptr;
  ASSERT_TRUE(d->CreateTexture(64, 64, 1, qm::kUsageRenderTarget, qm::Format::A8R8G8B8,
                               qm::Pool::Default, &target));
  ASSERT_TRUE(d->CreateDepthStencilSurface(64, 64, qm::Format::D16, 0, 0, true, &depth));
  ASSERT_TRUE(target->GetSurfaceLevel(0, &level));
  // Binding gives the device references of its own, apart from those that target, level and depth
  // hold here.
  ASSERT_TRUE(d->SetRenderTarget(0, level));
  ASSERT_TRUE(d->SetDepthStencilSurface(depth));
  d->SetTexture(0, target);
  EXPECT_EQ(d->TargetWidth(), 64);
  // Taken while the test still holds its pointers; the same count after the releases shows that
  // the bindings alone keep the objects alive.
  size_t before = d->LiveResourceCount();
  // The game lets go of everything; the device's bindings keep the objects alive.
  qm::SafeRelease(level);
  qm::SafeRelease(target);
  qm::SafeRelease(depth);
  EXPECT_EQ(d->LiveResourceCount(), before);
  // A reference held only through a device binding does not count as blocking, which is why the
  // reset below succeeds.
  EXPECT_EQ(d->BlockingReferenceCount(), 0u);
  EXPECT_TRUE(rig.Reset());
  // The reset drops the bindings, and with them the last references, so the texture and the depth
  // surface go.
  EXPECT_EQ(d->LiveResourceCount(), before - 2);
  EXPECT_EQ(d->TargetWidth(), 320);  // back to the back buffer
  EXPECT_EQ(d->GetTexture(0), nullptr);
}

TEST(DeviceReset, ResetRestoresDefaultStates) {
  Rig rig;
  qm::Device* d = rig.device;
  d->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(qm::RenderState::CullMode, qm::kCullNone);
  d->SetTextureStageState(0, qm::TextureStageState::ColorOp, qm::kTopSelectArg2);
  ASSERT_TRUE(rig.Reset());
  EXPECT_EQ(d->GetRenderState(qm::RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(d->GetRenderState(qm::RenderState::CullMode), static_cast<uint32_t>(qm::kCullCCW));
  // ZEnable, ZFunc and MagFilter were not touched above, so these checks pin the values a fresh
  // reset leaves rather than a change being undone.
  EXPECT_EQ(d->GetRenderState(qm::RenderState::ZEnable), 1u);
  EXPECT_EQ(d->GetRenderState(qm::RenderState::ZFunc), static_cast<uint32_t>(qm::kCmpLessEqual));
  EXPECT_EQ(d->GetTextureStageState(0, qm::TextureStageState::ColorOp),
            static_cast<uint32_t>(qm::kTopModulate));
  EXPECT_EQ(d->GetSamplerState(0, qm::SamplerState::MagFilter),
            static_cast<uint32_t>(qm::kFilterPoint));
}

TEST(DeviceObjects, OutliveTheirDeviceAsEmptyShells) {
  Rig rig;
  qm::Texture* texture = nullptr;
  ASSERT_TRUE(
      rig.device->CreateTexture(8, 8, 1, 0, qm::Format::A8R8G8B8, qm::Pool::Managed, &texture));
  // The destructor of Rig calls SafeRelease on this pointer again, so the first call has to leave
  // it null.
  qm::SafeRelease(rig.device);
  // The texture has its own reference count and lives on, but its link to the device is cut and
  // locking is refused; it must still be released.
  EXPECT_EQ(texture->GetDevice(), nullptr);
  qm::LockedRect locked;
  EXPECT_FALSE(texture->LockRect(0, &locked, 0));
  qm::SafeRelease(texture);
}

TEST(DeviceDraws, BadCallsFailWithoutReadingOutsideTheirData) {
  Rig rig;
  qm::Device* d = rig.device;
  qm::VertexBuffer* vb = nullptr;
  ASSERT_TRUE(d->CreateVertexBuffer(144, 0, 0x244, qm::Pool::Managed, &vb));
  d->SetFVF(0x244);
  // At a stride of 36 the 144 bytes hold exactly 4 vertices, and a strip of 2 triangles needs 2 +
  // 2 = 4, so only a start of 0 fits.
  d->SetStreamSource(0, vb, 0, 36);
  EXPECT_TRUE(d->DrawPrimitive(qm::PrimitiveType::TriangleStrip, 0, 2));
  EXPECT_FALSE(d->DrawPrimitive(qm::PrimitiveType::TriangleStrip, 1, 2));  // one vertex short
  // Read as a signed number this start is -16, and (-16 + 4) * 36 = -432 would slip under a limit
  // of 144; the range check must hold for huge starts too.
  EXPECT_FALSE(d->DrawPrimitive(qm::PrimitiveType::TriangleStrip, 0xFFFFFFF0u, 2));
  // Four vertices 20 bytes apart lie well inside the buffer, so the refusal comes from the stride
  // against the vertex format, not from the buffer's size.
  d->SetStreamSource(0, vb, 0, 20);  // stride shorter than the vertex
  EXPECT_FALSE(d->DrawPrimitive(qm::PrimitiveType::TriangleStrip, 0, 2));
  d->SetFVF(0x1F00);
  // A raw pointer carries no length, so the device has only the format, count and stride to judge
  // by; here the format is what is refused.
  EXPECT_FALSE(d->DrawPrimitiveUP(qm::PrimitiveType::TriangleStrip, 2, vb->Data(), 36));
  void* p = nullptr;
  // 100 + 100 = 200 runs past the 144 bytes. An offset and size of 0 are accepted, and a second
  // lock is refused until Unlock.
  EXPECT_FALSE(vb->Lock(100, 100, &p, 0));
  EXPECT_TRUE(vb->Lock(0, 0, &p, 0));
  EXPECT_FALSE(vb->Lock(0, 0, &p, 0));
  vb->Unlock();
  qm::Texture* t = nullptr;
  EXPECT_FALSE(d->CreateTexture(0, 16, 1, 0, qm::Format::A8R8G8B8, qm::Pool::Managed, &t));
  // 1 << 20 is a width of 1048576 texels, refused as too large; the next call is refused for
  // asking for a render target in managed memory.
  EXPECT_FALSE(d->CreateTexture(1 << 20, 16, 1, 0, qm::Format::A8R8G8B8, qm::Pool::Managed, &t));
  EXPECT_FALSE(d->CreateTexture(16, 16, 1, qm::kUsageRenderTarget, qm::Format::A8R8G8B8,
                                qm::Pool::Managed, &t));
  // Failed creations leave the output pointer null, so there is nothing to release.
  EXPECT_EQ(t, nullptr);
  qm::SafeRelease(vb);
}

// What is known of a texture's opacity, block by block: a transparent texel spoils its
// block and any rectangle that touches it; a texture made without texels, or a render
// target, knows nothing; a lock that rewrites the texels brings it up to date.
TEST(TextureOpacity, KnownBlockByBlockFromTheTexelsItHolds) {
  Rig rig;
  std::vector<uint32_t> texels(20 * 12, 0xFF336699u);
  // Index 9 * 20 + 17 is column 17 of row 9. An alpha of 0xFE, one short of full, is enough to
  // spoil the block.
  texels[9 * 20 + 17] = 0xFE336699u;  // in the block of texels 16-19 by 8-11
  qm::Texture* t = nullptr;
  // The storage is 32 by 16 but the picture only 20 by 12; opacity and cpuPixels go by the
  // picture's size.
  ASSERT_TRUE(rig.device->CreateTextureWithStorage(32, 16, 20, 12, qm::Format::A8R8G8B8,
                                                   qm::Pool::Managed, &t, texels));
  const qm::Opacity& opacity = t->GetOpacity();
  // Right and bottom are exclusive: this rectangle stops at column 15, just short of the spoilt
  // block.
  EXPECT_TRUE(opacity.IsOpaque(0, 0, 16, 12));
  EXPECT_TRUE(opacity.IsOpaque(16, 0, 20, 8));
  EXPECT_FALSE(opacity.IsOpaque(16, 8, 20, 12));
  EXPECT_FALSE(opacity.IsOpaque(15, 11, 17, 12));  // touches the spoilt block
  EXPECT_FALSE(opacity.IsOpaque(0, 0, 21, 12));    // past the texels
  EXPECT_FALSE(opacity.IsOpaque(4, 4, 4, 8));      // empty
  EXPECT_EQ(t->cpuPixels, texels);

  qm::LockedRect rect;
  ASSERT_TRUE(t->LockRect(0, &rect, 0));
  // The pitch is in bytes, so the row is found through a char pointer before indexing by texel.
  // This makes the one spoilt texel opaque, while the next line spoils the first block instead.
  reinterpret_cast<uint32_t*>(static_cast<char*>(rect.bits) + 9 * rect.pitch)[17] = 0xFF000000u;
  reinterpret_cast<uint32_t*>(rect.bits)[0] = 0x00000000u;
  t->UnlockRect(0);
  EXPECT_TRUE(t->GetOpacity().IsOpaque(16, 8, 20, 12));
  EXPECT_FALSE(t->GetOpacity().IsOpaque(0, 0, 1, 1));
  t->Release();

  qm::Texture* blank = nullptr;
  qm::Texture* target = nullptr;
  ASSERT_TRUE(
      rig.device->CreateTexture(8, 8, 1, 0, qm::Format::A8R8G8B8, qm::Pool::Managed, &blank));
  ASSERT_TRUE(rig.device->CreateTexture(8, 8, 1, qm::kUsageRenderTarget, qm::Format::A8R8G8B8,
                                        qm::Pool::Default, &target));
  // Both are refused even for a single texel: unknown counts as not opaque.
  EXPECT_FALSE(blank->GetOpacity().IsOpaque(0, 0, 1, 1));
  EXPECT_FALSE(target->GetOpacity().IsOpaque(0, 0, 1, 1));
  EXPECT_EQ(blank->cpuPixels, std::vector<uint32_t>(64, 0));
  blank->Release();
  target->Release();
}

TEST(DeviceLoss, LostThenReadyToResetThenOk) {
  Rig rig;
  qm::Device* d = rig.device;
  // Each query uses up one of the two simulated losses, so the third reports NotReset. Present
  // keeps failing until a reset succeeds.
  d->SimulateLoss(2);
  EXPECT_EQ(d->TestCooperativeLevel(), qm::DeviceState::Lost);
  EXPECT_EQ(d->TestCooperativeLevel(), qm::DeviceState::Lost);
  EXPECT_EQ(d->TestCooperativeLevel(), qm::DeviceState::NotReset);
  EXPECT_FALSE(d->Present());
  EXPECT_TRUE(rig.Reset());
  EXPECT_EQ(d->TestCooperativeLevel(), qm::DeviceState::Ok);
  EXPECT_TRUE(d->Present());
}

}  // namespace
