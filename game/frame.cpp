// The frame: world objects into the world target, screen objects and the zoomed world
// image into the screen target, then the stage's drawing, glow, white fade and
// afterimage trail composed onto the back buffer. Also the game's own quad drawing
// and the device hooks that keep the render targets across a reset.
#include "game/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics_device.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "game/stage.h"
#include "platform/gfx.h"

int32_t g_shakeSeed = 0;
int32_t g_wavePhase = 0;

namespace {

uint32_t g_crtState = 1;

constexpr uint32_t kGameFvf = qm::kFvfXyzRhw | qm::kFvfDiffuse | qm::kFvfTex2;
constexpr float kTargetSize = static_cast<float>(kRenderTargetSize);
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// One task of a layer pass: its layer, then its place in the list.
struct SLayerEntry {
  int32_t layer;
  uint32_t order;
  CMover* mover;
};

// Filled once per frame; the capacity stays, so a frame allocates nothing once the
// list has been as long before.
std::vector<SLayerEntry>& LayerOrder() {
  static std::vector<SLayerEntry> entries;
  return entries;
}

uint32_t Argb(int alpha) { return static_cast<uint32_t>(alpha & 0xFF) << 24 | 0x00FFFFFFu; }

int32_t Grow(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u); }

qm::Matrix LookAtLH(const qm::Vector3& eye, const qm::Vector3& at, const qm::Vector3& up) {
  auto sub = [](qm::Vector3 a, qm::Vector3 b) {
    return qm::Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
  };
  auto dot = [](qm::Vector3 a, qm::Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto cross = [](qm::Vector3 a, qm::Vector3 b) {
    return qm::Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto unit = [&](qm::Vector3 a) {
    float length = std::sqrt(dot(a, a));
    return length > 0.0f ? qm::Vector3{a.x / length, a.y / length, a.z / length} : a;
  };
  qm::Vector3 z = unit(sub(at, eye));
  qm::Vector3 x = unit(cross(up, z));
  qm::Vector3 y = cross(z, x);
  qm::Matrix m;
  m.m[0][0] = x.x, m.m[0][1] = y.x, m.m[0][2] = z.x, m.m[0][3] = 0.0f;
  m.m[1][0] = x.y, m.m[1][1] = y.y, m.m[1][2] = z.y, m.m[1][3] = 0.0f;
  m.m[2][0] = x.z, m.m[2][1] = y.z, m.m[2][2] = z.z, m.m[2][3] = 0.0f;
  m.m[3][0] = -dot(x, eye), m.m[3][1] = -dot(y, eye), m.m[3][2] = -dot(z, eye), m.m[3][3] = 1.0f;
  return m;
}

qm::Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  float yScale = 1.0f / std::tan(fovY / 2.0f);
  float xScale = yScale / aspect;
  qm::Matrix m;
  m.m[0][0] = xScale;
  m.m[1][1] = yScale;
  m.m[2][2] = zFar / (zFar - zNear);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -zNear * zFar / (zFar - zNear);
  m.m[3][3] = 0.0f;
  return m;
}

}  // namespace

void SeedCrtRandom(uint32_t seed) { g_crtState = seed; }

int CrtRandom() {
  g_crtState = g_crtState * 214013u + 2531011u;
  return static_cast<int>((g_crtState >> 16) & 0x7FFF);
}

int CACTGame::RandomMod(int n, int seed) {
  SeedCrtRandom(static_cast<uint32_t>(seed));
  int value = CrtRandom();
  return n >= 1 ? value % n : 0;
}

void CACTGame::ResetTimeScale() { TimeScale = 1.0f; }

bool CACTGame::SetRenderTarget(qm::Texture* texture, qm::Surface* depth) {
  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  if (!device || !texture) return false;
  qm::Surface* level = nullptr;
  if (!texture->GetSurfaceLevel(0, &level)) return false;
  device->SetRenderTarget(0, level);
  device->SetDepthStencilSurface(depth);
  level->Release();
  return true;
}

void CACTGame::RestoreRenderTarget() {
  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  if (!device) return;
  if (BackBuffer) device->SetRenderTarget(0, BackBuffer);
  device->SetDepthStencilSurface(BackDepth);
}

bool CACTGame::DrawTextureRect(qm::Texture* texture, float x0, float y0, float x1, float y1,
                               float tu0, float tv0, float tu1, float tv1, uint32_t color) {
  return DrawTextureQuad(texture, x0, y0, x1, y0, x0, y1, x1, y1, tu0, tv0, tu1, tv1, color);
}

bool CACTGame::DrawTextureQuad(qm::Texture* texture, float x0, float y0, float x1, float y1,
                               float x2, float y2, float x3, float y3, float tu0, float tv0,
                               float tu1, float tv1, uint32_t color) {
  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  // A target that could not be made has nothing to show; untextured it would be white.
  if (!device || !texture) return false;
  device->SetTextureStageState(0, qm::TextureStageState::ColorOp, qm::kTopModulate);
  device->SetTextureStageState(0, qm::TextureStageState::ColorArg1, qm::kTaTexture);
  device->SetTextureStageState(0, qm::TextureStageState::ColorArg2, qm::kTaDiffuse);
  device->SetTextureStageState(0, qm::TextureStageState::AlphaOp, qm::kTopModulate);
  device->SetTextureStageState(0, qm::TextureStageState::AlphaArg1, qm::kTaTexture);
  device->SetTextureStageState(0, qm::TextureStageState::AlphaArg2, qm::kTaDiffuse);
  device->SetTexture(0, texture);
  return DrawQuadVB(x0, y0, x1, y1, x2, y2, x3, y3, tu0, tv0, tu1, tv1, color);
}

bool CACTGame::DrawQuadVB(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                          float y3, float tu0, float tv0, float tu1, float tv1, uint32_t color) {
  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  if (!device || !QuadBuffer) return false;
  device->SetStreamSource(0, QuadBuffer, 0, sizeof(SGameVertex));
  device->SetFVF(kGameFvf);
  void* bits = nullptr;
  if (!QuadBuffer->Lock(0, 0, &bits, 0)) return false;
  const SGameVertex vertices[4] = {
      {x0, y0, 0.0f, 1.0f, color, tu0, tv0, tu0, tv0},
      {x1, y1, 0.0f, 1.0f, color, tu1, tv0, tu1, tv0},
      {x2, y2, 0.0f, 1.0f, color, tu0, tv1, tu0, tv1},
      {x3, y3, 0.0f, 1.0f, color, tu1, tv1, tu1, tv1},
  };
  std::memcpy(bits, vertices, sizeof(vertices));
  QuadBuffer->Unlock();
  device->SetRenderState(qm::RenderState::ZEnable, 0);
  device->SetRenderState(qm::RenderState::ZWriteEnable, 0);
  device->DrawPrimitive(qm::PrimitiveType::TriangleStrip, 0, 2);
  device->SetRenderState(qm::RenderState::ZEnable, 1);
  device->SetRenderState(qm::RenderState::ZWriteEnable, 1);
  return true;
}

namespace {

// Every task with a layer of 0 or more, by layer and then in list order: the order in
// which the game's layer walk meets them.
void CollectLayers(CTaskList* tasks) {
  std::vector<SLayerEntry>& entries = LayerOrder();
  entries.clear();
  if (!tasks) return;
  CTaskIterator it(tasks);
  uint32_t order = 0;
  while (it.HasNext()) {
    auto* mover = static_cast<CMover*>(it.Next());
    if (!mover) break;
    if (mover->Layer >= 0) entries.push_back(SLayerEntry{mover->Layer, order, mover});
    ++order;
  }
  std::sort(entries.begin(), entries.end(), [](const SLayerEntry& a, const SLayerEntry& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
  });
}

}  // namespace

namespace {

// Shifts each of the play field's rows of the screen target sideways along a sine.
void Ripple(CACTGame& game) {
  qm::Device* device = game.Graphics ? game.Graphics->GetDevice() : nullptr;
  if (!device) return;
  static int16_t offsets[kRippleRows];
  float phase = static_cast<float>(g_wavePhase) * 0.05f;
  g_wavePhase = Grow(g_wavePhase);
  for (int16_t& offset : offsets) {
    phase += 0.05f;
    offset = static_cast<int16_t>(std::sin(static_cast<double>(phase)) * kRippleAmplitude);
  }

  // The rows are drawn from a copy, so each row reads the picture as it was.
  qm::Texture* screen = game.Targets[kTargetScreen];
  qm::Texture* copy = game.Targets[kTargetWhite];
  if (!screen || !copy) return;
  game.SetRenderTarget(copy, game.TargetDepth[kTargetWhite]);
  uint32_t blending = device->GetRenderState(qm::RenderState::AlphaBlendEnable);
  device->SetRenderState(qm::RenderState::AlphaBlendEnable, 0);
  game.DrawTextureRect(screen, 0.0f, 0.0f, kTargetSize, kTargetSize, 0.0f, 0.0f, 1.0f, 1.0f,
                       kOpaqueWhite);
  device->SetRenderState(qm::RenderState::AlphaBlendEnable, blending);
  game.SetRenderTarget(screen, game.TargetDepth[kTargetScreen]);

  for (int r = 0; r < kRippleRows; ++r) {
    const float x = static_cast<float>(offsets[r]);
    const float y = static_cast<float>(r);
    game.DrawTextureRect(copy, x, y, x + kTargetSize, y + 1.0f, 0.0f, y / kTargetSize, 1.0f,
                         (y + 1.0f) / kTargetSize, kOpaqueWhite);
  }
}

}  // namespace

void CACTGame::Draw() {
  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  if (!device || static_cast<int>(Targets.size()) < TargetCount || TargetCount <= kTargetWhite)
    return;
  auto target = [this](int index) { return Targets[static_cast<size_t>(index)]; };
  auto depth = [this](int index) { return TargetDepth[static_cast<size_t>(index)]; };
  auto setTarget = [&](int index) { return SetRenderTarget(target(index), depth(index)); };

  CollectLayers(Tasks);
  const std::vector<SLayerEntry>& entries = LayerOrder();

  // World pass.
  PassTarget = kTargetWorld;
  setTarget(kTargetWorld);
  device->Clear(qm::kClearTarget | qm::kClearZBuffer, 0x00000000, 1.0f, 0);
  int32_t minLayer = kWorldLayerCeiling;
  for (const SLayerEntry& entry : entries) {
    if (IsScreenKind(entry.mover->Kind)) continue;
    entry.mover->Draw();
    minLayer = std::min(minLayer, entry.layer);
  }

  // Camera and shake.
  float cameraX = 240.0f - ViewCenter.x * Zoom;
  float cameraY = 240.0f - ViewCenter.y * Zoom;
  if (ShakeFrames > 0) {
    cameraX += static_cast<float>(RandomMod(ShakeRange, g_shakeSeed));
    g_shakeSeed = Grow(g_shakeSeed);
    cameraY += static_cast<float>(RandomMod(ShakeRange, g_shakeSeed));
    g_shakeSeed = Grow(g_shakeSeed);
    --ShakeFrames;
  }

  // Screen pass, with the world image after the screen objects of minLayer.
  PassTarget = kTargetScreen;
  setTarget(kTargetScreen);
  device->Clear(qm::kClearTarget | qm::kClearZBuffer, ScreenColor, 1.0f, 0);
  bool worldDrawn = false;
  auto drawWorld = [&] {
    worldDrawn = true;
    DrawTextureRect(target(kTargetWorld), cameraX, cameraY, cameraX + kTargetSize * Zoom,
                    cameraY + kTargetSize * Zoom, 0.0f, 0.0f, 1.0f, 1.0f, kOpaqueWhite);
  };
  for (size_t i = 0; i < entries.size();) {
    const int32_t layer = entries[i].layer;
    // The walk passes minLayer even where no task stands on it.
    if (!worldDrawn && minLayer < layer) drawWorld();
    for (; i < entries.size() && entries[i].layer == layer; ++i) {
      CMover* mover = entries[i].mover;
      if (IsScreenKind(mover->Kind)) mover->Draw();
      if (mover->Wave) Ripple(*this);
    }
    if (!worldDrawn && layer == minLayer) drawWorld();
  }

  CStage* stage = GetCurrentStage();
  if (stage) stage->Draw();
  const bool paused = stage && stage->Paused;

  if (!paused) TrailTarget = kTargetTrailA + kTargetTrailB - TrailTarget;
  const int trailTarget = TrailTarget;
  const int previousTrail = kTargetTrailA + kTargetTrailB - trailTarget;

  // Screen output.
  if (Trail) {
    setTarget(trailTarget);
    device->Clear(qm::kClearTarget, 0x00000000, 1.0f, 0);
  } else {
    RestoreRenderTarget();
  }
  DrawTextureRect(target(PassTarget), 0.0f, 0.0f, kTargetSize, kTargetSize, 0.0f, 0.0f, 1.0f, 1.0f,
                  kOpaqueWhite);

  // Glow pass: the glowing objects once more, where their own Draw puts them.
  if (GlowPass) {
    setTarget(trailTarget);
    if (!Trail) device->Clear(qm::kClearTarget, 0x00000000, 1.0f, 0);
    if (!paused && Tasks) {
      CTaskIterator it(Tasks);
      while (it.HasNext()) {
        auto* mover = static_cast<CMover*>(it.Next());
        if (!mover) break;
        if (mover->Glow) mover->Draw();
      }
    }
  }

  // White fade.
  if (WhiteFadeFrames > WhiteFadeCounter) {
    device->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
    setTarget(kTargetWhite);
    device->Clear(qm::kClearTarget, 0xFFFFFFFF, 1.0f, 0);
    setTarget(trailTarget);
    const float level = static_cast<float>(WhiteFadeCounter) * WhiteFadeStep;
    int alpha = -1;
    if (WhiteFadeStep < 0.0f && -WhiteFadeStep * static_cast<float>(WhiteFadeCounter) < 255.0f) {
      alpha = (static_cast<int>(std::trunc(level)) + 255) & 0xFF;
    } else if (WhiteFadeStep > 0.0f && level < 255.0f) {
      alpha = static_cast<int>(std::trunc(level)) & 0xFF;
    }
    if (alpha >= 0) {
      DrawTextureRect(target(kTargetWhite), 0.0f, 0.0f, kTargetSize, kTargetSize, 0.0f, 0.0f, 1.0f,
                      1.0f, Argb(alpha));
    }
    if (Trail) {
      setTarget(trailTarget);
    } else {
      RestoreRenderTarget();
    }
    ++WhiteFadeCounter;
  }

  // Afterimage trail: the previous picture, grown about the screen centre, over this one.
  if (Trail) {
    const float w = static_cast<float>(kScreenWidth), h = static_cast<float>(kScreenHeight);
    const float dx = (w * TrailScale - w) / 2.0f;
    const float dy = (h * TrailScale - h) / 2.0f;
    const int alpha = static_cast<int>(std::trunc(TrailAlpha * 255.0f)) & 0xFF;
    DrawTextureQuad(target(previousTrail), -dx, -dy, w + dx, -dy, -dx, h + dy, w + dx, h + dy, 0.0f,
                    0.0f, w / kTargetSize, h / kTargetSize, Argb(alpha));
  }

  // Final copy.
  RestoreRenderTarget();
  if (Trail) device->SetRenderState(qm::RenderState::AlphaBlendEnable, 0);
  DrawTextureRect(target(trailTarget), 0.0f, 0.0f, kTargetSize, kTargetSize, 0.0f, 0.0f, 1.0f, 1.0f,
                  kOpaqueWhite);
  if (Trail) device->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);

  if (GlowPass) {
    device->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
    device->SetRenderState(qm::RenderState::DestBlend, qm::kBlendInvSrcAlpha);
  }
}

void CACTGame::Start() {
  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  if (device) {
    for (int index : {kTargetWorld, kTargetScreen}) {
      if (static_cast<size_t>(index) >= Targets.size()) continue;
      SetRenderTarget(Targets[static_cast<size_t>(index)], TargetDepth[static_cast<size_t>(index)]);
      device->Clear(qm::kClearTarget | qm::kClearZBuffer, kOpaqueBlack, 1.0f, 0);
    }
  }
  RestoreRenderTarget();
  ResetTimeScale();
}

void CACTGame::OnLostDevice() {
  qm::SafeRelease(BackBuffer);
  qm::SafeRelease(BackDepth);
  for (qm::Texture*& texture : Targets) qm::SafeRelease(texture);
  for (qm::Surface*& surface : TargetDepth) qm::SafeRelease(surface);
}

void CACTGame::OnResetDevice() {
  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  if (!device) return;

  // Targets released for the reset come back empty; the next frame redraws them.
  const size_t count = static_cast<size_t>(std::max(TargetCount, 0));
  Targets.resize(count, nullptr);
  TargetDepth.resize(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    if (!Targets[i]) {
      device->CreateTexture(kRenderTargetSize, kRenderTargetSize, 1, qm::kUsageRenderTarget,
                            qm::Format::A8R8G8B8, qm::Pool::Default, &Targets[i]);
    }
    if (!TargetDepth[i]) {
      device->CreateDepthStencilSurface(kRenderTargetSize, kRenderTargetSize, qm::Format::D16, 0, 0,
                                        true, &TargetDepth[i]);
    }
  }

  device->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
  device->SetRenderState(qm::RenderState::DestBlend, qm::kBlendInvSrcAlpha);
  device->SetRenderState(qm::RenderState::DitherEnable, 0);
  device->SetRenderState(qm::RenderState::SpecularEnable, 0);
  device->SetRenderState(qm::RenderState::CullMode, qm::kCullCCW);
  device->SetSamplerState(0, qm::SamplerState::MinFilter, qm::kFilterPoint);
  device->SetSamplerState(0, qm::SamplerState::MagFilter, qm::kFilterPoint);

  device->SetTransform(qm::TransformState::World, qm::Matrix{});
  device->SetTransform(qm::TransformState::View,
                       LookAtLH(qm::Vector3{0.0f, 100.0f, 0.0f}, qm::Vector3{0.0f, 0.0f, 0.0f},
                                qm::Vector3{0.0f, 0.0f, 1.0f}));
  device->SetTransform(qm::TransformState::Projection,
                       PerspectiveFovLH(100.0f, 100.0f, 1.0f, 1000.0f));
  Graphics->SetWhiteLight(0, qm::kLightDirectional, -1.0f, -1.0f, -1.0f, 1000.0f);

  qm::SafeRelease(BackBuffer);
  qm::SafeRelease(BackDepth);
  device->GetRenderTarget(0, &BackBuffer);
  device->GetDepthStencilSurface(&BackDepth);
}
