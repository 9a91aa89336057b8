/*
 * Answers the backend hooks of Device from plain memory, so the rules in the base class run
 * without a graphics card. CreateDevice logs the attempt, settles the back buffer size and starts
 * the device; from then on the base checks calls and passes them to the Do hooks here. Device and
 * system share the request log and the failure counter, so the system must outlive its devices.
 */
#include "platform/fake_gfx.h"

#include <algorithm>

#include "platform/window.h"

namespace qm {

FakeDevice::FakeDevice(FakeGraphicsSystem& system, const PresentParameters& params)
    : Device(params), system_(system) {}

// Shutdown has to run here, while DoFree still resolves to this class; in the base destructor it
// would be too late.
FakeDevice::~FakeDevice() {
  Shutdown();
  if (system_.last == this) system_.last = nullptr;
}

// The request is logged before a refusal, so tests see failed resets too; with failResets at 2,
// two calls fail and the third succeeds.
bool FakeDevice::DoReset(const PresentParameters& params) {
  ++resets;
  system_.requests.push_back(params);
  if (system_.failResets > 0) {
    --system_.failResets;
    return false;
  }
  if (params.deviceWindow) params.deviceWindow->SetFullScreen(!params.windowed);
  return true;
}

bool FakeDevice::DoPresent() {
  if (system_.onPresent) system_.onPresent();
  return true;
}

void FakeDevice::DoClear(uint32_t flags, uint32_t color, float) {
  clears.push_back(ClearCall{renderTarget_, flags, color});
  if (!(flags & kClearTarget) || !renderTarget_) return;
  if (Texture* t = renderTarget_->GetContainer()) {
    std::fill(t->cpuPixels.begin(), t->cpuPixels.end(), color);
  } else if (renderTarget_ == backBuffer_) {
    std::fill(backPixels_.begin(), backPixels_.end(), color);
  }
}

bool FakeDevice::DoDisplayMode(DisplayMode& mode) {
  mode.width = params_.backBufferWidth;
  mode.height = params_.backBufferHeight;
  mode.refreshRate = system_.swapIntervalAccepted ? system_.displayRefreshRate : 0;
  return true;
}

bool FakeDevice::DoCreateTexture(Texture& texture, std::vector<uint32_t>&& texels) {
  // Without initial texels the storage is filled with zeros, because later reads and uploads copy
  // into and out of cpuPixels at its full size.
  if (texels.empty())
    texels.assign(static_cast<size_t>(texture.StorageWidth()) * texture.StorageHeight(), 0);
  texture.cpuPixels = std::move(texels);
  return true;
}

void FakeDevice::DoUploadTexture(Texture& texture, const uint32_t* pixels, int pitchPixels) {
  for (int y = 0; y < texture.StorageHeight(); ++y) {
    // With a pitch of 1024 and a storage width of 640, row 2 is copied from pixel 2048 to texel
    // 1280.
    std::copy_n(pixels + static_cast<size_t>(y) * pitchPixels, texture.StorageWidth(),
                texture.cpuPixels.begin() + static_cast<ptrdiff_t>(y) * texture.StorageWidth());
  }
}

void FakeDevice::DoReadTexture(Texture& texture, uint32_t* pixels, int pitchPixels) {
  for (int y = 0; y < texture.StorageHeight(); ++y) {
    std::copy_n(texture.cpuPixels.begin() + static_cast<ptrdiff_t>(y) * texture.StorageWidth(),
                texture.StorageWidth(), pixels + static_cast<size_t>(y) * pitchPixels);
  }
}

bool FakeDevice::DoCreateBackBuffer(Surface& color, Surface*) {
  SurfaceDesc d = DescOf(color);
  // Pixels are kept for back buffers of a sane size only; the rest is bookkeeping.
  size_t count = static_cast<size_t>(d.width) * d.height;
  // The limit is 4,194,304 pixels, such as 2048 by 2048; above it the buffer is empty and
  // DoReadPixels still returns true.
  backPixels_.assign(count <= (size_t{1} << 22) ? count : 0, 0);
  return true;
}

bool FakeDevice::DoReadPixels(Surface& surface, std::vector<uint32_t>& argb) {
  if (Texture* t = surface.GetContainer()) {
    argb = t->cpuPixels;
    return true;
  }
  if (&surface == backBuffer_) {
    argb = backPixels_;
    return true;
  }
  return false;
}

bool FakeGraphicsSystem::CreateDevice(int, DeviceType type, VertexProcessing processing,
                                      Window* window, PresentParameters& params, Device** out) {
  if (!out) return false;
  *out = nullptr;
  // Logged before the refusal check, so tests can see the order in which modes were tried.
  attempts.emplace_back(type, processing);
  if (refused.count(Mode{type, processing})) return false;
  if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) {
    int w = 0, h = 0;
    if (window) window->GetClientSize(w, h);
    if (params.backBufferWidth <= 0) params.backBufferWidth = std::max(w, 1);
    if (params.backBufferHeight <= 0) params.backBufferHeight = std::max(h, 1);
  }
  requests.push_back(params);
  if (window) window->SetFullScreen(!params.windowed);
  auto* device = new FakeDevice(*this, params);
  if (!device->Start()) {
    device->Release();
    return false;
  }
  last = device;
  *out = device;
  return true;
}

}  // namespace qm
