// The game object built for drawing tests: either over a recording device (every
// target switch, clear and draw is kept, with the blend state it was drawn in) or over
// the real OpenGL device under the offscreen video driver, to read back pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics_device.h"
#include "engine/task.h"
#include "engine/texture.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "game/stage.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/fake_gfx.h"
#include "platform/fake_window.h"
#include "platform/glyph.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "temp_files.h"

namespace render_test {

inline bool CiRequiresEverything() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// One draw as the device saw it.
struct SDraw {
  qm::Surface* target;
  qm::Texture* texture;
  uint32_t blending, src, dest;
  bool shiftedRows;  // drawn as a ripple, each row shifted
  uint32_t fvf;
  std::vector<float> x, y, u, v;
  std::vector<uint32_t> color;
  float MinX() const { return *std::min_element(x.begin(), x.end()); }
  float MaxX() const { return *std::max_element(x.begin(), x.end()); }
  float MinY() const { return *std::min_element(y.begin(), y.end()); }
  float MaxY() const { return *std::max_element(y.begin(), y.end()); }
  // Quads in the draw: a strip of 4 vertices, or a list of 6 per quad.
  size_t Quads() const { return x.size() == 4 ? 1 : x.size() / 6; }
};

// A device event in order: a target switch, a clear or a draw.
struct SEvent {
  enum Kind { Target, Clear, Draw } kind;
  qm::Surface* target = nullptr;
  uint32_t color = 0;
  uint32_t flags = 0;
  size_t draw = 0;  // index into draws
};

class RecordingDevice : public qm::FakeDevice {
 public:
  RecordingDevice(qm::FakeGraphicsSystem& system, const qm::PresentParameters& params)
      : FakeDevice(system, params) {}

  std::vector<SDraw> draws;
  std::vector<SEvent> events;
  void Forget() {
    draws.clear();
    events.clear();
    clears.clear();
  }

 protected:
  void DoClear(uint32_t flags, uint32_t color, float z) override {
    FakeDevice::DoClear(flags, color, z);
    events.push_back(SEvent{SEvent::Clear, renderTarget_, color, flags, 0});
  }
  void DoSetTarget(qm::Surface* color, qm::Surface* depth) override {
    FakeDevice::DoSetTarget(color, depth);
    events.push_back(SEvent{SEvent::Target, color, 0, 0, 0});
  }
  void DoDraw(qm::PrimitiveType, const unsigned char* vertices, uint32_t count,
              uint32_t stride) override {
    SDraw d;
    d.target = renderTarget_;
    d.texture = textures_[0];
    d.blending = renderStates_[static_cast<int>(qm::RenderState::AlphaBlendEnable)];
    d.src = renderStates_[static_cast<int>(qm::RenderState::SrcBlend)];
    d.dest = renderStates_[static_cast<int>(qm::RenderState::DestBlend)];
    d.shiftedRows = !rowShifts_.empty();
    d.fvf = fvf_;
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned char* p = vertices + static_cast<size_t>(i) * stride;
      float f[4];
      uint32_t c = 0;
      float uv[2] = {0, 0};
      std::memcpy(f, p, sizeof(f));
      if (fvf_ & qm::kFvfDiffuse) std::memcpy(&c, p + 16, 4);
      if (fvf_ & qm::kFvfTexCountMask) std::memcpy(uv, p + 20, sizeof(uv));
      d.x.push_back(f[0]);
      d.y.push_back(f[1]);
      d.color.push_back(c);
      d.u.push_back(uv[0]);
      d.v.push_back(uv[1]);
    }
    events.push_back(SEvent{SEvent::Draw, renderTarget_, 0, 0, draws.size()});
    draws.push_back(std::move(d));
  }
};

class RecordingGraphicsSystem : public qm::GraphicsSystem {
 public:
  RecordingDevice* last = nullptr;
  bool CreateDevice(int, qm::DeviceType, qm::VertexProcessing, qm::Window* window,
                    qm::PresentParameters& params, qm::Device** out) override {
    *out = nullptr;
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) {
      int w = 0, h = 0;
      if (window) window->GetClientSize(w, h);
      params.backBufferWidth = std::max(w, 1);
      params.backBufferHeight = std::max(h, 1);
    }
    auto* device = new RecordingDevice(fake_, params);
    if (!device->Start()) {
      device->Release();
      return false;
    }
    last = device;
    *out = device;
    return true;
  }

 private:
  qm::FakeGraphicsSystem fake_;
};

// A texture of its own size with texels the test writes; a render target or a managed
// picture.
class CTestTexture : public CTexture {
 public:
  CTestTexture(qm::Device* device, int width, int height) : CTexture(device) {
    if (!device) return;
    device->CreateTexture(width, height, 1, 0, qm::Format::A8R8G8B8, qm::Pool::Managed, &Texture);
    SurfaceWidth = ImageWidth = width;
    SurfaceHeight = ImageHeight = height;
  }
  // Texels row by row, ARGB.
  void Write(const std::vector<uint32_t>& texels) {
    qm::LockedRect rect;
    if (!Texture || !Texture->LockRect(0, &rect, qm::kLockDiscard)) return;
    for (int y = 0; y < ImageHeight; ++y) {
      std::memcpy(static_cast<unsigned char*>(rect.bits) + static_cast<size_t>(y) * rect.pitch,
                  texels.data() + static_cast<size_t>(y) * ImageWidth,
                  static_cast<size_t>(ImageWidth) * 4);
    }
    Texture->UnlockRect(0);
  }
};

// The game object with fake window, clock, audio, input and glyphs. graphics null:
// the real window and OpenGL device.
class GameRig {
 public:
  explicit GameRig(qm::GraphicsSystem* graphics) {
    glyphs.NoFont = true;
    CGameSetup setup;
    setup.exeDir = dir.path;
    setup.clock = &clock;
    setup.input = &input;
    setup.audio = &audio;
    setup.glyphs = &glyphs;
    if (graphics) {
      setup.windows = &windows;
      setup.graphics = graphics;
    }
    game = std::make_unique<CACTGame>(setup, dir.path + "report.txt");
    // As the main loop does before its first tick.
    game->OnResetDevice();
    game->Stages.push_back(&stage);
    game->CurrentStage = 0;
    game->StageRunning = 1;
  }
  ~GameRig() {
    for (CTexture*& texture : owned) delete texture;
    if (game) game->Stages.clear();
    game.reset();
  }
  GameRig(const GameRig&) = delete;
  GameRig& operator=(const GameRig&) = delete;

  qm::Device* Device() const { return game->Graphics ? game->Graphics->GetDevice() : nullptr; }
  // A texture the rig owns, texels uniform.
  CTestTexture* MakeTexture(int width, int height, uint32_t argb = 0xFFFFFFFF) {
    auto* texture = new CTestTexture(Device(), width, height);
    texture->Write(std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
    owned.push_back(texture);
    return texture;
  }
  // Puts texture in the game's list at index, in place of what was there.
  void SetGameTexture(int index, CTexture* texture) {
    delete game->Textures[static_cast<size_t>(index)];
    game->Textures[static_cast<size_t>(index)] = texture;
    owned.erase(std::remove(owned.begin(), owned.end(), texture), owned.end());
  }
  // A mover of texture, size w x h, drawn at (x, y) on layer with kind, tinted color.
  CMover* Sprite(CTexture* texture, float x, float y, float w, float h, int layer, int kind,
                 uint32_t color = 0xFFFFFFFF) {
    CMover* m = new CMover();
    m->Texture = texture;
    m->SetSize(w, h);
    m->SetPos(x, y);
    m->Layer = layer;
    m->Kind = kind;
    m->SetColor(SColor(color));
    return m;
  }
  qm::Texture* Target(int index) const { return game->Targets[static_cast<size_t>(index)]; }
  qm::Surface* TargetSurface(int index) const {
    qm::Surface* s = nullptr;
    Target(index)->GetSurfaceLevel(0, &s);
    s->Release();  // the texture keeps it
    return s;
  }

  TempGameDir dir;
  qm::FakeWindowSystem windows;
  qm::FakeClock clock;
  qm::FakeAudio audio;
  qm::FakeInput input;
  qm::FakeGlyphs glyphs;
  qm::ScopedMessageBoxHandler boxHandler{
      [](qm::Window*, const std::string&, const std::string&, qm::MessageBoxButtons) {
        return qm::MessageBoxResult::Ok;
      }};
  CStage stage;
  std::vector<CTexture*> owned;
  std::unique_ptr<CACTGame> game;
};

}  // namespace render_test
