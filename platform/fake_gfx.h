// A graphics system without pixels for tests of logic: it makes devices that keep
// every state and resource rule of the real one, can refuse chosen creation modes
// and resets, and records what was asked of it. Textures keep their texels in memory,
// so what is written through a lock can be read back.
#pragma once

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/gfx.h"

namespace qm {

class FakeGraphicsSystem;

class FakeDevice : public Device {
 public:
  FakeDevice(FakeGraphicsSystem& system, const PresentParameters& params);
  ~FakeDevice() override;

  struct ClearCall {
    Surface* target;
    uint32_t flags;
    uint32_t color;
  };
  std::vector<ClearCall> clears;
  int resets = 0;

  bool Start() { return Initialize(); }

 protected:
  bool DoReset(const PresentParameters& params) override;
  bool DoPresent() override;
  void DoClear(uint32_t flags, uint32_t color, float z) override;
  bool DoDisplayMode(DisplayMode& mode) override;
  bool DoCreateTexture(Texture& texture, std::vector<uint32_t>&& texels) override;
  void DoUploadTexture(Texture& texture, const uint32_t* pixels, int pitchPixels) override;
  void DoReadTexture(Texture& texture, uint32_t* pixels, int pitchPixels) override;
  bool DoCreateDepth(Surface&) override { return true; }
  bool DoCreateBackBuffer(Surface& color, Surface* depth) override;
  void DoFree(Resource&) override {}
  void DoSetTarget(Surface*, Surface*) override {}
  void DoDraw(PrimitiveType, const unsigned char*, uint32_t, uint32_t) override {}
  bool DoReadPixels(Surface& surface, std::vector<uint32_t>& argb) override;

 private:
  FakeGraphicsSystem& system_;
  std::vector<uint32_t> backPixels_;
};

class FakeGraphicsSystem : public GraphicsSystem {
 public:
  using Mode = std::pair<DeviceType, VertexProcessing>;
  std::set<Mode> refused;
  std::vector<Mode> attempts;
  // The parameters of every creation and every reset that reached the backend.
  std::vector<PresentParameters> requests;
  int displayRefreshRate = 60;
  bool swapIntervalAccepted = true;
  int failResets = 0;  // resets that the backend refuses before one succeeds
  // Runs in every present: a test's stand-in for a present that waits.
  std::function<void()> onPresent;
  FakeDevice* last = nullptr;

  bool CreateDevice(int adapter, DeviceType type, VertexProcessing processing, Window* window,
                    PresentParameters& params, Device** out) override;
};

}  // namespace qm
