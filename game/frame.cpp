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
#include "engine/texture.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "game/stage.h"
#include "platform/gfx.h"

int32_t g_shakeSeed = 0;
int32_t g_wavePhase = 0;

namespace {

uint32_t g_crtState = 1;
bool g_shortcuts = true;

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

// Stage 0 takes colour and alpha as texture times diffuse, from texture.
void BindModulated(qm::Device* device, qm::Texture* texture) {
  device->SetTextureStageState(0, qm::TextureStageState::ColorOp, qm::kTopModulate);
  device->SetTextureStageState(0, qm::TextureStageState::ColorArg1, qm::kTaTexture);
  device->SetTextureStageState(0, qm::TextureStageState::ColorArg2, qm::kTaDiffuse);
  device->SetTextureStageState(0, qm::TextureStageState::AlphaOp, qm::kTopModulate);
  device->SetTextureStageState(0, qm::TextureStageState::AlphaArg1, qm::kTaTexture);
  device->SetTextureStageState(0, qm::TextureStageState::AlphaArg2, qm::kTaDiffuse);
  device->SetTexture(0, texture);
}

// A rectangle of a target in its pixels.
struct SRegion {
  float x0, y0, x1, y1;
};
constexpr SRegion kEverywhere{-1e30f, -1e30f, 1e30f, 1e30f};

// Twice the signed area of the triangle a, b, d.
float TwiceArea(const SQuadCorner& a, const SQuadCorner& b, const SQuadCorner& d) {
  return (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
}

// Whether either triangle of a quad (corners top-left, top-right, bottom-left,
// bottom-right) covers any area.
bool HasArea(const SQuadCorner c[4]) {
  return TwiceArea(c[0], c[1], c[2]) != 0.0f || TwiceArea(c[2], c[1], c[3]) != 0.0f;
}

// The rectangle of a quad whose sides run along the axes, in pixel edges (the engine's
// quads put their corners on them).
bool AxisAligned(const SQuadCorner c[4], SRegion& rect) {
  if (c[0].y != c[1].y || c[2].y != c[3].y || c[0].x != c[2].x || c[1].x != c[3].x) return false;
  rect = SRegion{std::min(c[0].x, c[1].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[1].x),
                 std::max(c[0].y, c[2].y)};
  return rect.x0 < rect.x1 && rect.y0 < rect.y1;
}

// Whether a rectangle holds every pixel of [0, w) x [0, h) whole.
bool Covers(const SRegion& rect, float w, float h) {
  return rect.x0 <= 0.0f && rect.y0 <= 0.0f && rect.x1 >= w && rect.y1 >= h;
}

// Opaque black at every corner: drawn opaquely, whatever its texels, it leaves black.
bool SolidBlack(const SQuadCorner c[4]) {
  for (int i = 0; i < 4; ++i)
    if (c[i].color != kOpaqueBlack) return false;
  return true;
}

// Whether a quad's bounds come within a pixel of region.
bool Touches(const SQuadCorner c[4], const SRegion& region) {
  float x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x), x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y), y1 = std::max(y1, c[i].y);
  }
  return !(x1 < region.x0 - 1.0f || x0 > region.x1 + 1.0f || y1 < region.y0 - 1.0f ||
           y0 > region.y1 + 1.0f);
}

// Whether a sprite of four transparent corners leaves the target as it was. Its texels
// are multiplied by alpha 0, so with blending on, a source factor of its alpha and a
// destination that keeps what it had (all of it, or all but the source's alpha) nothing
// changes; an additive sprite is drawn with exactly those factors.
bool LeavesNoTrace(const SQuadCorner c[4], qm::Device* device, bool additive) {
  for (int i = 0; i < 4; ++i)
    if ((c[i].color >> 24) != 0) return false;
  if (!device->GetRenderState(qm::RenderState::AlphaBlendEnable)) return false;
  if (additive) return true;
  const uint32_t dest = device->GetRenderState(qm::RenderState::DestBlend);
  return device->GetRenderState(qm::RenderState::SrcBlend) == qm::kBlendSrcAlpha &&
         (dest == qm::kBlendOne || dest == qm::kBlendInvSrcAlpha);
}

// The pixels a quad (corners top-left, top-right, bottom-left, bottom-right) covers.
float QuadArea(const SQuadCorner c[4]) {
  return (std::fabs(TwiceArea(c[0], c[1], c[2])) + std::fabs(TwiceArea(c[2], c[1], c[3]))) / 2.0f;
}
// A sprite at least this large is drawn without blending when it is opaque.
constexpr float kUnblendedArea = 128.0f * 128.0f;

// Whether the game's usual blend is on: source alpha over inverse source alpha.
bool UsualBlend(qm::Device* device) {
  return device->GetRenderState(qm::RenderState::AlphaBlendEnable) != 0 &&
         device->GetRenderState(qm::RenderState::SrcBlend) == qm::kBlendSrcAlpha &&
         device->GetRenderState(qm::RenderState::DestBlend) == qm::kBlendInvSrcAlpha;
}

// Whether a quad samples only opaque texels of texture and every corner is opaque:
// drawn with the usual blend it replaces what it covers, alpha and all, so drawing it
// without blending gives the same pixels for less work. The texels are those its
// texture coordinates span, all of them where they pass an edge and wrap round.
bool DrawsOpaquely(const SQuadCorner c[4], const qm::Texture* texture) {
  if (!texture) return false;
  float u0 = c[0].u, u1 = c[0].u, v0 = c[0].v, v1 = c[0].v;
  for (int i = 0; i < 4; ++i) {
    if ((c[i].color >> 24) != 0xFF) return false;
    u0 = std::min(u0, c[i].u), u1 = std::max(u1, c[i].u);
    v0 = std::min(v0, c[i].v), v1 = std::max(v1, c[i].v);
  }
  const int w = texture->StorageWidth(), h = texture->StorageHeight();
  if (!(u0 >= 0.0f && v0 >= 0.0f && u1 <= 1.0f && v1 <= 1.0f))
    return texture->GetOpacity().IsOpaque(0, 0, w, h);
  auto first = [](float t, int size) { return static_cast<int>(std::floor(t * size)); };
  auto end = [](float t, int size) {
    return std::min(size, static_cast<int>(std::ceil(t * size)));
  };
  const int x0 = first(u0, w), y0 = first(v0, h);
  return texture->GetOpacity().IsOpaque(x0, y0, std::max(end(u1, w), x0 + 1),
                                        std::max(end(v1, h), y0 + 1));
}

// Runs of neighbouring sprites that share a texture and a blend go to the device as one
// draw. Triangles of one draw are blended in order, so the picture is the one drawing
// them one by one gives; an object with a Draw of its own first sends what waits.
class CSpriteBatch {
 public:
  // A sprite wholly outside region, the part of the target that can reach the screen,
  // is left out, and so is one without an area or one that leaves no trace (a fade's
  // plate once the fade is over).
  void Add(CMover* mover, const SRegion& region) {
    if (!mover->UsesDefaultDraw()) {
      Flush();
      mover->Draw();
      return;
    }
    SQuadCorner corners[4];
    if (!mover->SpriteQuad(corners)) return;
    if (g_shortcuts && (!HasArea(corners) || !Touches(corners, region))) return;
    qm::Texture* texture = mover->Texture->GetTexture();
    qm::Device* device = mover->Texture->GetDevice();
    const bool additive = mover->Additive != 0;
    if (!device) return;
    if (g_shortcuts && LeavesNoTrace(corners, device, additive)) return;
    // Only a large sprite saves more by its pixels unblended than a draw of its own
    // between runs of small ones costs.
    const bool opaque = g_shortcuts && !additive && QuadArea(corners) >= kUnblendedArea &&
                        UsualBlend(device) && DrawsOpaquely(corners, texture);
    if (!vertices_.empty() &&
        (texture != texture_ || device != device_ || additive != additive_ || opaque != opaque_))
      Flush();
    texture_ = texture;
    device_ = device;
    additive_ = additive;
    opaque_ = opaque;
    const SQuadCorner* order[6] = {&corners[0], &corners[1], &corners[2],
                                   &corners[2], &corners[1], &corners[3]};
    for (const SQuadCorner* c : order)
      vertices_.push_back(
          SScreenVertex{c->x - 0.5f, c->y - 0.5f, 0.0f, 1.0f, c->color, c->u, c->v});
  }

  void Flush() {
    if (vertices_.empty()) return;
    if (additive_) {
      device_->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
      device_->SetRenderState(qm::RenderState::DestBlend, qm::kBlendOne);
    }
    if (opaque_) device_->SetRenderState(qm::RenderState::AlphaBlendEnable, 0);
    BindModulated(device_, texture_);
    device_->SetFVF(kScreenVertexFvf);
    device_->DrawPrimitiveUP(qm::PrimitiveType::TriangleList,
                             static_cast<uint32_t>(vertices_.size() / 3), vertices_.data(),
                             sizeof(SScreenVertex));
    if (opaque_) device_->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
    if (additive_) {
      device_->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
      device_->SetRenderState(qm::RenderState::DestBlend, qm::kBlendInvSrcAlpha);
    }
    // The capacity stays for the next frame.
    vertices_.clear();
  }

 private:
  std::vector<SScreenVertex> vertices_;
  qm::Texture* texture_ = nullptr;
  qm::Device* device_ = nullptr;
  bool additive_ = false;
  bool opaque_ = false;
};

CSpriteBatch& SpriteBatch() {
  static CSpriteBatch batch;
  return batch;
}

}  // namespace

void UseFrameShortcuts(bool on) { g_shortcuts = on; }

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
  BindModulated(device, texture);
  // These quads put pixel centres exactly on texel edges, where exact arithmetic picks
  // the texel that starts there and the rasteriser's rounding may pick the one before.
  // A nudge of 1/256 texel, the sub-texel step of the hardware the game ran on, settles
  // it the exact way.
  qm::SurfaceDesc desc;
  if (texture->GetLevelDesc(0, desc) && desc.width > 0 && desc.height > 0) {
    const float du = 1.0f / (256.0f * static_cast<float>(desc.width));
    const float dv = 1.0f / (256.0f * static_cast<float>(desc.height));
    tu0 += du;
    tu1 += du;
    tv0 += dv;
    tv1 += dv;
  }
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
const std::vector<SLayerEntry>& CollectLayers(CTaskList* tasks) {
  std::vector<SLayerEntry>& entries = LayerOrder();
  entries.clear();
  if (!tasks) return entries;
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
  return entries;
}

}  // namespace

namespace {

// The corner of a target that can still reach the screen: what the back buffer shows,
// and never less than the 640 x 480 that the trail reads back. Passes that fill a whole
// target are cut to it; the pixels inside come out the same.
struct SReach {
  float w;
  float h;
};

SReach ScreenReach(const CACTGame& game) {
  SReach reach{static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight)};
  qm::SurfaceDesc desc;
  if (game.BackBuffer && game.BackBuffer->GetDesc(desc)) {
    reach.w = static_cast<float>(std::clamp(desc.width, kScreenWidth, kRenderTargetSize));
    reach.h = static_cast<float>(std::clamp(desc.height, kScreenHeight, kRenderTargetSize));
  }
  return reach;
}

// DrawTextureRect cut to [0, w) x [0, h), each kept pixel taking the texel the whole
// rectangle would have given it.
bool DrawClipped(CACTGame& game, qm::Texture* texture, float x0, float y0, float x1, float y1,
                 float tu0, float tv0, float tu1, float tv1, uint32_t color, float w, float h) {
  if (!g_shortcuts || !(x1 > x0) || !(y1 > y0))
    return game.DrawTextureRect(texture, x0, y0, x1, y1, tu0, tv0, tu1, tv1, color);
  const float cx0 = std::max(x0, 0.0f), cy0 = std::max(y0, 0.0f);
  const float cx1 = std::min(x1, w), cy1 = std::min(y1, h);
  if (cx0 >= cx1 || cy0 >= cy1) return false;
  auto at = [](float a, float b, float ta, float tb, float p) {
    return ta + (tb - ta) * ((p - a) / (b - a));
  };
  return game.DrawTextureRect(texture, cx0, cy0, cx1, cy1, at(x0, x1, tu0, tu1, cx0),
                              at(y0, y1, tv0, tv1, cy0), at(x0, x1, tu0, tu1, cx1),
                              at(y0, y1, tv0, tv1, cy1), color);
}

// The pixels of a target that region touches, with one to spare for rounding.
qm::Rect RectAround(const SRegion& region) {
  auto side = [](float v) {
    return static_cast<int>(std::clamp(v, -1.0f, static_cast<float>(kRenderTargetSize) + 1.0f));
  };
  return qm::Rect{side(std::floor(region.x0)) - 1, side(std::floor(region.y0)) - 1,
                  side(std::ceil(region.x1)) + 1, side(std::ceil(region.y1)) + 1};
}

// Clears of a target only what can reach the screen: the colour inside region, with a
// pixel to spare for rounding. The depth is cleared whole; the device puts that off
// until a draw tests against it, which the game's quads never do.
void ClearReach(qm::Device* device, uint32_t flags, uint32_t color, const SRegion& region) {
  if (!g_shortcuts) {
    device->Clear(flags, color, 1.0f, 0);
    return;
  }
  if (flags & qm::kClearZBuffer) device->Clear(qm::kClearZBuffer, color, 1.0f, 0);
  if (flags & qm::kClearTarget) device->Clear(qm::kClearTarget, color, 1.0f, 0, RectAround(region));
}

// Clears the screen target: the screen colour over what the back buffer shows, and
// opaque black to its right as far as wide, where a ripple reads. A row that a ripple
// shifts left so brings in black where nothing was drawn, never the screen colour of
// columns no one sees.
void ClearScreen(qm::Device* device, uint32_t color, const SReach& reach, float wide) {
  const int w = static_cast<int>(reach.w), h = static_cast<int>(reach.h);
  if (!g_shortcuts) {
    device->Clear(qm::kClearTarget | qm::kClearZBuffer, kOpaqueBlack, 1.0f, 0);
    device->Clear(qm::kClearTarget, color, 1.0f, 0, qm::Rect{0, 0, w, h});
    return;
  }
  device->Clear(qm::kClearZBuffer, color, 1.0f, 0);
  device->Clear(qm::kClearTarget, color, 1.0f, 0, qm::Rect{0, 0, w, h});
  if (wide > reach.w)
    device->Clear(qm::kClearTarget, kOpaqueBlack, 1.0f, 0,
                  qm::Rect{w, 0, static_cast<int>(wide), h});
}

// The draws of a pass change nothing outside rect, the part of the target that can
// reach the screen: the device cuts every quad to it, texture coordinates and all.
// A new render target ends the cut.
void CutTo(qm::Device* device, const qm::Rect& rect) {
  if (!g_shortcuts) return;
  device->SetScissorRect(rect);
  device->SetRenderState(qm::RenderState::ScissorTestEnable, 1);
}

// Whether transparent black drawn with blending as it stands leaves the target as it
// was: the source adds nothing and the destination keeps all it had.
bool KeepsWhatIsUnder(qm::Device* device, uint32_t blending) {
  if (!blending) return false;
  const uint32_t dest = device->GetRenderState(qm::RenderState::DestBlend);
  return dest == qm::kBlendOne || dest == qm::kBlendInvSrcAlpha || dest == qm::kBlendInvSrcColor;
}

// Whether a world object can change a pixel of the world target inside region: one
// with a Draw of its own may; a sprite may when its quad has an area and touches region.
bool CanMark(CMover* mover, const SRegion& region) {
  if (!mover->UsesDefaultDraw()) return true;
  SQuadCorner corners[4];
  if (!mover->SpriteQuad(corners) || !mover->Texture->GetDevice()) return false;
  return HasArea(corners) && Touches(corners, region);
}

// Afterimage targets whose clear to transparent black was left out while nothing read
// them. Only the two of the current targets can be owed.
class COwedClears {
 public:
  void Add(qm::Texture* target) {
    if (!target || std::find(owed_.begin(), owed_.end(), target) != owed_.end()) return;
    if (owed_.size() == 2) owed_.erase(owed_.begin());
    owed_.push_back(target);
  }
  // Forgets the debt of target; true when it had one.
  bool Settle(qm::Texture* target) {
    auto it = std::find(owed_.begin(), owed_.end(), target);
    if (it == owed_.end()) return false;
    owed_.erase(it);
    return true;
  }
  void Forget() { owed_.clear(); }

 private:
  std::vector<qm::Texture*> owed_;
};

COwedClears& Owed() {
  static COwedClears owed;
  return owed;
}

// Rows of a ripple next to one another go to the device as one band where a straight
// line runs within 0.45 pixels of every row's shift. The band's left edge then passes
// between the same two pixel centres of each row as the row's own edge, and every
// centre samples the texel its row would, so the picture is the one row after row
// gives. The rasteriser shades blocks of 4 x 4 pixels; a row one pixel high wastes
// three quarters of each.
constexpr double kBandTolerance = 0.45;

struct SRippleBand {
  double first = 0.0;  // the line's shift at the band's first row
  double slope = 0.0;  // and its change per row
};

// Whether one line stays within kBandTolerance of count shifts, and which one. The
// slopes tried lie about the one from the first shift to the last; that finds bands
// nearly as long as the best line would.
bool FitBandTo(const int16_t* shifts, int count, SRippleBand& band) {
  if (count == 1) {
    band = SRippleBand{static_cast<double>(shifts[0]), 0.0};
    return true;
  }
  const double rise = static_cast<double>(shifts[count - 1]) - shifts[0];
  for (double nudge : {0.0, -0.5, 0.5, -1.0, 1.0}) {
    const double slope = (rise + nudge) / (count - 1);
    double low = 1e30, high = -1e30;
    for (int k = 0; k < count; ++k) {
      const double at = shifts[k] - slope * k;
      low = std::min(low, at);
      high = std::max(high, at);
    }
    if (high - low <= 2.0 * kBandTolerance) {
      band = SRippleBand{(low + high) / 2.0, slope};
      return true;
    }
  }
  return false;
}

SRippleBand FitBand(const int16_t* shifts, int count) {
  SRippleBand band;
  FitBandTo(shifts, count, band);
  return band;
}

// The next ripple's sideways shift of each row, along a sine.
const int16_t* NextRippleOffsets() {
  static int16_t offsets[kRippleRows];
  float phase = static_cast<float>(g_wavePhase) * 0.05f;
  g_wavePhase = Grow(g_wavePhase);
  for (int16_t& offset : offsets) {
    phase += 0.05f;
    offset = static_cast<int16_t>(std::sin(static_cast<double>(phase)) * kRippleAmplitude);
  }
  return offsets;
}

// Shifts each of the play field's rows of the screen target sideways along a sine.
// reachAfter is how wide the screen target still matters once this ripple is done.
void Ripple(CACTGame& game, const SReach& reach, float reachAfter) {
  qm::Device* device = game.Graphics ? game.Graphics->GetDevice() : nullptr;
  if (!device) return;
  const int16_t* offsets = NextRippleOffsets();

  // The rows are drawn from a copy, so each row reads the picture as it was. A row
  // reads at most 32 columns past what it writes.
  qm::Texture* screen = game.Targets[kTargetScreen];
  qm::Texture* copy = game.Targets[kTargetWhite];
  if (!screen || !copy) return;
  const int rows = std::min(kRippleRows, static_cast<int>(reach.h));
  game.SetRenderTarget(copy, game.TargetDepth[kTargetWhite]);
  uint32_t blending = device->GetRenderState(qm::RenderState::AlphaBlendEnable);
  device->SetRenderState(qm::RenderState::AlphaBlendEnable, 0);
  DrawClipped(game, screen, 0.0f, 0.0f, kTargetSize, kTargetSize, 0.0f, 0.0f, 1.0f, 1.0f,
              kOpaqueWhite, std::min(kTargetSize, reachAfter + kRippleAmplitude),
              static_cast<float>(rows));
  device->SetRenderState(qm::RenderState::AlphaBlendEnable, blending);
  game.SetRenderTarget(screen, game.TargetDepth[kTargetScreen]);
  if (!g_shortcuts) {
    for (int r = 0; r < kRippleRows; ++r) {
      const float y = static_cast<float>(r), shift = static_cast<float>(offsets[r]);
      game.DrawTextureRect(copy, shift, y, shift + kTargetSize, y + 1.0f, 0.0f, y / kTargetSize,
                           1.0f, (y + 1.0f) / kTargetSize, kOpaqueWhite);
    }
    return;
  }

  // One draw for all rows: they do not overlap, so this is the picture row after row
  // gives, without 480 trips through the device.
  static SGameVertex vertices[kRippleRows * 6];
  size_t n = 0;
  auto emit = [&](const SGameVertex& tl, const SGameVertex& tr, const SGameVertex& bl,
                  const SGameVertex& br) {
    for (const SGameVertex& v : {tl, tr, bl, bl, tr, br}) vertices[n++] = v;
  };
  const float du = 1.0f / (256.0f * kTargetSize);
  auto left = [&](int r) { return std::max(static_cast<float>(offsets[r]), 0.0f); };
  auto right = [&](int r) {
    return std::min(static_cast<float>(offsets[r]) + kTargetSize, reachAfter);
  };
  // A row whose picture ends inside the reach keeps a quad of its own.
  auto banded = [&](int r) {
    return left(r) < right(r) && static_cast<float>(offsets[r]) + kTargetSize >= reachAfter;
  };
  for (int r = 0; r < rows;) {
    if (!banded(r)) {
      const float shift = static_cast<float>(offsets[r]);
      const float x0 = left(r), x1 = right(r);
      if (x0 < x1) {
        const float y0 = static_cast<float>(r), y1 = y0 + 1.0f;
        const float u0 = (x0 - shift) / kTargetSize + du, u1 = (x1 - shift) / kTargetSize + du;
        const float v0 = y0 / kTargetSize + du, v1 = y1 / kTargetSize + du;
        emit(SGameVertex{x0, y0, 0.0f, 1.0f, kOpaqueWhite, u0, v0, u0, v0},
             SGameVertex{x1, y0, 0.0f, 1.0f, kOpaqueWhite, u1, v0, u1, v0},
             SGameVertex{x0, y1, 0.0f, 1.0f, kOpaqueWhite, u0, v1, u0, v1},
             SGameVertex{x1, y1, 0.0f, 1.0f, kOpaqueWhite, u1, v1, u1, v1});
      }
      ++r;
      continue;
    }
    SRippleBand band = FitBand(offsets + r, 1);
    int end = r + 1;
    for (SRippleBand longer;
         end < rows && banded(end) && FitBandTo(offsets + r, end - r + 1, longer); ++end)
      band = longer;
    // The left edge runs half a pixel left of the line, so each row's first pixel centre
    // is inside and the one before it outside; each centre samples the texel its own
    // row would, half a texel in rather than at its edge.
    auto shiftAt = [&](int y) { return band.first + band.slope * (y - r); };
    auto onGrid = [](double x) { return static_cast<float>(std::round(x * 256.0) / 256.0); };
    auto corner = [&](double x, int y) {
      const float u = static_cast<float>((x - shiftAt(y) + 0.5) / kTargetSize);
      const float v = static_cast<float>(y) / kTargetSize + du;
      return SGameVertex{
          static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f, kOpaqueWhite, u, v, u, v};
    };
    emit(corner(onGrid(shiftAt(r) - 0.5), r), corner(reachAfter, r),
         corner(onGrid(shiftAt(end) - 0.5), end), corner(reachAfter, end));
    r = end;
  }
  if (n == 0) return;
  BindModulated(device, copy);
  device->SetFVF(kGameFvf);
  device->SetRenderState(qm::RenderState::ZEnable, 0);
  device->SetRenderState(qm::RenderState::ZWriteEnable, 0);
  device->DrawPrimitiveUP(qm::PrimitiveType::TriangleList, static_cast<uint32_t>(n / 3), vertices,
                          sizeof(SGameVertex));
  device->SetRenderState(qm::RenderState::ZEnable, 1);
  device->SetRenderState(qm::RenderState::ZWriteEnable, 1);
}

// One frame's passes and what they hand on to one another.
class CFrame {
 public:
  CFrame(CACTGame& game, qm::Device* device)
      : game_(game),
        device_(device),
        entries_(CollectLayers(game.Tasks)),
        reach_(ScreenReach(game)),
        batch_(SpriteBatch()) {
    for (const SLayerEntry& entry : entries_) ripplesLeft_ += entry.mover->Wave != 0;
    ripples_ = ripplesLeft_;
  }

  // Camera and shake, and the world that the camera can bring onto the screen target's
  // reach.
  void PlaceCamera() {
    cameraX_ = 240.0f - game_.ViewCenter.x * game_.Zoom;
    cameraY_ = 240.0f - game_.ViewCenter.y * game_.Zoom;
    if (game_.ShakeFrames > 0) {
      cameraX_ += static_cast<float>(CACTGame::RandomMod(game_.ShakeRange, g_shakeSeed));
      g_shakeSeed = Grow(g_shakeSeed);
      cameraY_ += static_cast<float>(CACTGame::RandomMod(game_.ShakeRange, g_shakeSeed));
      g_shakeSeed = Grow(g_shakeSeed);
      --game_.ShakeFrames;
    }
    worldReach_ = kEverywhere;
    if (game_.Zoom > 0.0f) {
      worldReach_ = SRegion{-cameraX_ / game_.Zoom, -cameraY_ / game_.Zoom,
                            (ScreenReachFor(ripplesLeft_) - cameraX_) / game_.Zoom,
                            (reach_.h - cameraY_) / game_.Zoom};
    }
  }

  // Where the world image goes, whether any world object can leave a mark, and what
  // of the screen pass is hidden.
  void PlanPasses() {
    minLayer_ = kWorldLayerCeiling;
    worldMarks_ = !g_shortcuts;
    for (const SLayerEntry& entry : entries_) {
      if (IsScreenKind(entry.mover->Kind)) continue;
      minLayer_ = std::min(minLayer_, entry.layer);
      worldMarks_ = worldMarks_ || CanMark(entry.mover, worldReach_);
    }
    PlanCover();
  }

  // World pass. When no world object can leave a mark, the world image would lay
  // nothing but transparent black over the screen, and both are left out, as they are
  // when the screen pass's cover hides the image; the screen pass may still ask for it.
  void WorldPassWhenItShows() {
    game_.PassTarget = kTargetWorld;
    if (worldMarks_ && !WorldHidden(EntryAfterWorld())) WorldPass();
  }

  // What the screen pass can leave out: everything before the last screen sprite that
  // covers, opaquely, all of the screen target that can still reach the screen, the
  // target's clear included. A cover of opaque black is a clear. A cover that is the
  // frame's last ripple need only cover what the screen shows: it is drawn in one pass
  // with its rows shifted, and the rows it shifts left bring in black from past its
  // right edge, where the clear and whatever was drawn there before it left black.
  void PlanCover() {
    cover_ = kNoCover;
    coverKind_ = ECover::Hides;
    if (!g_shortcuts || !UsualBlend(device_)) return;
    const SRegion strip{reach_.w, 0.0f, ScreenReachFor(1), reach_.h};
    bool stripBlack = true;
    int wavesBefore = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      CMover* mover = entries_[i].mover;
      // What came before must be left out whole: a ripple, or an object with a Draw of
      // its own, cannot be.
      if (wavesBefore > 0) return;
      if (!IsScreenKind(mover->Kind)) {
        wavesBefore += mover->Wave != 0;
        continue;
      }
      SQuadCorner c[4];
      if (!mover->UsesDefaultDraw()) return;
      if (!mover->SpriteQuad(c) || !mover->Texture->GetDevice()) continue;
      qm::Texture* texture = mover->Texture->GetTexture();
      // The world image, when it comes before this sprite and shows.
      const bool worldUnder = minLayer_ < entries_[i].layer && worldMarks_;
      SRegion rect{};
      const bool aligned = AxisAligned(c, rect);
      const bool coversReach = aligned && Covers(rect, ScreenReachFor(ripples_), reach_.h);
      const bool mayRipple = !coversReach && aligned && mover->Wave && ripples_ == 1 &&
                             stripBlack && !worldUnder && Covers(rect, reach_.w, reach_.h);
      const bool inStrip = HasArea(c) && Touches(c, strip);
      // Whether it draws opaquely takes a look at its texture: asked only where it counts.
      const bool opaque =
          (coversReach || mayRipple || inStrip) && !mover->Additive && DrawsOpaquely(c, texture);
      if (opaque && coversReach) {
        cover_ = i;
        coverKind_ = mover->Wave && ripples_ == 1 && OneRippleFits(c, texture, rect)
                         ? ECover::Ripple
                     : SolidBlack(c) && !mover->Wave ? ECover::Black
                                                     : ECover::Hides;
      } else if (opaque && mayRipple && OneRippleFits(c, texture, rect)) {
        cover_ = i;
        coverKind_ = ECover::Ripple;
      }
      if (inStrip) stripBlack = stripBlack && opaque && SolidBlack(c);
      wavesBefore += mover->Wave != 0;
    }
  }

  // Screen pass, with the world image after the screen objects of minLayer, then the
  // stage's own drawing.
  void ScreenPass() {
    game_.PassTarget = kTargetScreen;
    SetTarget(kTargetScreen);
    if (cover_ == kNoCover) {
      ClearScreen(device_, game_.ScreenColor, reach_,
                  ripples_ > 0 ? ScreenReachFor(ripples_) : reach_.w);
    } else {
      ClearReach(device_, qm::kClearZBuffer, 0, Shown());
    }
    CutTo(device_, ScreenRect());
    for (size_t i = 0; i < entries_.size();) {
      const int32_t layer = entries_[i].layer;
      // The walk passes minLayer even where no task stands on it.
      if (!worldDrawn_ && minLayer_ < layer) DrawWorld(i);
      for (; i < entries_.size() && entries_[i].layer == layer; ++i) {
        CMover* mover = entries_[i].mover;
        if (cover_ != kNoCover && i <= cover_) {
          if (i == cover_) DrawCover(mover);
          continue;
        }
        DrawInScreenPass(mover);
      }
      if (!worldDrawn_ && layer == minLayer_) DrawWorld(i);
    }
    batch_.Flush();

    CStage* stage = game_.GetCurrentStage();
    if (stage) stage->Draw();
    device_->SetRenderState(qm::RenderState::ScissorTestEnable, 0);
    paused_ = stage && stage->Paused;
  }

  // One object of the screen pass: a screen object joins the batch, and a ripple
  // shifts what the pass has drawn so far.
  void DrawInScreenPass(CMover* mover) {
    if (IsScreenKind(mover->Kind)) batch_.Add(mover, ScreenRegion());
    if (mover->Wave) {
      batch_.Flush();
      Ripple(game_, reach_, ScreenReachFor(--ripplesLeft_));
      CutTo(device_, ScreenRect());
    }
  }

  // This frame's afterimage target, and the screen target onto it or the back buffer.
  void ScreenOutput() {
    if (!paused_) game_.TrailTarget = kTargetTrailA + kTargetTrailB - game_.TrailTarget;
    trailTarget_ = game_.TrailTarget;
    previousTrail_ = kTargetTrailA + kTargetTrailB - trailTarget_;
    if (game_.Trail) {
      SetTarget(trailTarget_);
      ClearReach(device_, qm::kClearTarget, 0x00000000, Shown());
      Owed().Settle(Target(trailTarget_));
    } else {
      game_.RestoreRenderTarget();
    }
    DrawClipped(game_, Target(game_.PassTarget), 0.0f, 0.0f, kTargetSize, kTargetSize, 0.0f, 0.0f,
                1.0f, 1.0f, kOpaqueWhite, reach_.w, reach_.h);
  }

  // Glow pass: the glowing objects once more, where their own Draw puts them. Without
  // the trail, a glow target that receives nothing stays transparent black, and laid
  // over the back buffer it would change nothing: then it is neither cleared nor laid
  // over, and owes its clear to a trail that reads it later.
  void GlowPass() {
    fading_ = game_.WhiteFadeFrames > game_.WhiteFadeCounter;
    fadeAlpha_ = FadeAlpha();
    bool glowing = false;
    if (game_.GlowPass && !paused_ && game_.Tasks) {
      CTaskIterator it(game_.Tasks);
      while (it.HasNext() && !glowing) {
        auto* mover = static_cast<CMover*>(it.Next());
        if (!mover) break;
        glowing = mover->Glow != 0;
      }
    }
    const uint32_t blendingAtLast =
        fading_ ? 1u : device_->GetRenderState(qm::RenderState::AlphaBlendEnable);
    glowShows_ = !g_shortcuts || game_.Trail || !game_.GlowPass || glowing || fadeAlpha_ >= 0 ||
                 !KeepsWhatIsUnder(device_, blendingAtLast);
    if (game_.GlowPass && glowShows_) {
      SetTarget(trailTarget_);
      if (!game_.Trail) {
        ClearReach(device_, qm::kClearTarget, 0x00000000, Shown());
        Owed().Settle(Target(trailTarget_));
      }
      if (!paused_ && game_.Tasks) {
        CTaskIterator it(game_.Tasks);
        while (it.HasNext()) {
          auto* mover = static_cast<CMover*>(it.Next());
          if (!mover) break;
          if (mover->Glow) batch_.Add(mover, Shown());
        }
        batch_.Flush();
      }
    } else if (game_.GlowPass) {
      Owed().Add(Target(trailTarget_));
    }
  }

  // The white plate over this frame's afterimage target.
  void WhiteFade() {
    if (!fading_) return;
    device_->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
    if (fadeAlpha_ >= 0 || !g_shortcuts) {
      SetTarget(kTargetWhite);
      ClearReach(device_, qm::kClearTarget, 0xFFFFFFFF, Shown());
      SetTarget(trailTarget_);
    }
    if (fadeAlpha_ >= 0) {
      DrawClipped(game_, Target(kTargetWhite), 0.0f, 0.0f, kTargetSize, kTargetSize, 0.0f, 0.0f,
                  1.0f, 1.0f, Argb(fadeAlpha_), reach_.w, reach_.h);
    }
    if (game_.Trail) {
      SetTarget(trailTarget_);
    } else {
      game_.RestoreRenderTarget();
    }
    ++game_.WhiteFadeCounter;
  }

  // Afterimage trail: the previous picture, grown about the screen centre, over this one.
  void Trail() {
    if (!game_.Trail) return;
    if (Owed().Settle(Target(previousTrail_))) {
      SetTarget(previousTrail_);
      ClearReach(device_, qm::kClearTarget, 0x00000000, Shown());
      SetTarget(trailTarget_);
    }
    const float w = static_cast<float>(kScreenWidth), h = static_cast<float>(kScreenHeight);
    const float dx = (w * game_.TrailScale - w) / 2.0f;
    const float dy = (h * game_.TrailScale - h) / 2.0f;
    const int alpha = static_cast<int>(std::trunc(game_.TrailAlpha * 255.0f)) & 0xFF;
    game_.DrawTextureQuad(Target(previousTrail_), -dx, -dy, w + dx, -dy, -dx, h + dy, w + dx,
                          h + dy, 0.0f, 0.0f, w / kTargetSize, h / kTargetSize, Argb(alpha));
  }

  // This frame's afterimage target onto the back buffer: laid over it, or in its place
  // while the trail runs.
  void FinalCopy() {
    game_.RestoreRenderTarget();
    if (glowShows_) {
      if (game_.Trail) device_->SetRenderState(qm::RenderState::AlphaBlendEnable, 0);
      DrawClipped(game_, Target(trailTarget_), 0.0f, 0.0f, kTargetSize, kTargetSize, 0.0f, 0.0f,
                  1.0f, 1.0f, kOpaqueWhite, reach_.w, reach_.h);
      if (game_.Trail) device_->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
    }
    if (game_.GlowPass) {
      device_->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
      device_->SetRenderState(qm::RenderState::DestBlend, qm::kBlendInvSrcAlpha);
    }
  }

 private:
  qm::Texture* Target(int index) const { return game_.Targets[static_cast<size_t>(index)]; }
  bool SetTarget(int index) {
    return game_.SetRenderTarget(Target(index), game_.TargetDepth[static_cast<size_t>(index)]);
  }

  // Each ripple still to come reads up to 32 columns further right.
  float ScreenReachFor(int ripples) const {
    return std::min(kTargetSize, reach_.w + kRippleAmplitude * static_cast<float>(ripples));
  }
  SRegion ScreenRegion() const {
    return SRegion{0.0f, 0.0f, ScreenReachFor(ripplesLeft_), reach_.h};
  }
  // Whole pixels all of it, so the cut needs nothing to spare.
  qm::Rect ScreenRect() const {
    return qm::Rect{0, 0, static_cast<int>(ScreenReachFor(ripplesLeft_)),
                    static_cast<int>(reach_.h)};
  }
  SRegion Shown() const { return SRegion{0.0f, 0.0f, reach_.w, reach_.h}; }

  void WorldPass() {
    worldPassed_ = true;
    SetTarget(kTargetWorld);
    ClearReach(device_, qm::kClearTarget | qm::kClearZBuffer, 0x00000000, worldReach_);
    CutTo(device_, RectAround(worldReach_));
    for (const SLayerEntry& entry : entries_)
      if (!IsScreenKind(entry.mover->Kind)) batch_.Add(entry.mover, worldReach_);
    batch_.Flush();
  }

  // Whether the world image, coming before entry before, lies under the cover.
  bool WorldHidden(size_t before) const { return cover_ != kNoCover && before <= cover_; }
  // The entry the world image comes before: the first past minLayer.
  size_t EntryAfterWorld() const {
    size_t i = 0;
    while (i < entries_.size() && entries_[i].layer <= minLayer_) ++i;
    return i;
  }

  // The cover of the screen pass, drawn as what it is.
  void DrawCover(CMover* mover) {
    switch (coverKind_) {
      case ECover::Hides:
        DrawInScreenPass(mover);
        break;
      case ECover::Black: {
        const float w = ScreenReachFor(ripplesLeft_);
        device_->Clear(
            qm::kClearTarget, kOpaqueBlack, 1.0f, 0,
            qm::Rect{0, 0, static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(reach_.h))});
        break;
      }
      case ECover::Ripple:
        RippleInOnePass(mover);
        break;
    }
  }

  // The frame's last ripple over a sprite that covers the screen and nothing drawn
  // before it shows: the sprite drawn once with each row shifted, sampling black past
  // its right edge, the picture the copy and the rows give.
  void RippleInOnePass(CMover* mover) {
    batch_.Flush();
    const int16_t* offsets = NextRippleOffsets();
    --ripplesLeft_;
    CutTo(device_, ScreenRect());
    SQuadCorner c[4];
    if (!mover->SpriteQuad(c)) return;
    const int rows = std::min(kRippleRows, static_cast<int>(reach_.h));
    const uint32_t address = device_->GetSamplerState(0, qm::SamplerState::AddressU);
    const uint32_t border = device_->GetSamplerState(0, qm::SamplerState::BorderColor);
    device_->SetRowShifts(offsets, rows, kRenderTargetSize);
    // Rows that bring in what lies past the sprite's right edge find black there; a
    // sprite that reaches past all they read keeps its own addressing.
    SRegion rect;
    if (AxisAligned(c, rect) && rect.x1 < ScreenReachFor(1)) {
      device_->SetSamplerState(0, qm::SamplerState::AddressU, qm::kAddressBorder);
      device_->SetSamplerState(0, qm::SamplerState::BorderColor, kOpaqueBlack);
    }
    device_->SetRenderState(qm::RenderState::AlphaBlendEnable, 0);
    mover->Texture->DrawQuad(c[0], c[1], c[2], c[3]);
    device_->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
    device_->SetSamplerState(0, qm::SamplerState::AddressU, address);
    device_->SetSamplerState(0, qm::SamplerState::BorderColor, border);
    device_->SetRowShifts(nullptr, 0, 0);
  }

  // Whether a sprite's one-pass ripple gives every pixel the texel the copy and its
  // shifted rows would: one colour, one texel step per pixel along each side (not
  // mirrored), its picture's right edge at its own where rows bring in what lies past
  // it, and no pixel centre it samples, shifted or not, close to a texel's edge, where
  // the rasteriser's rounding and the shader's might pick different texels.
  bool OneRippleFits(const SQuadCorner c[4], const qm::Texture* texture,
                     const SRegion& rect) const {
    if (!texture) return false;
    for (int i = 1; i < 4; ++i)
      if (c[i].color != c[0].color) return false;
    if (c[0].u != c[2].u || c[1].u != c[3].u || c[0].v != c[1].v || c[2].v != c[3].v) return false;
    const float u0 = c[0].u, u1 = c[1].u, v0 = c[0].v, v1 = c[2].v;
    if (!(u0 < u1 && v0 < v1)) return false;
    const float read = ScreenReachFor(1);
    if (rect.x1 < read && !(u0 >= 0.0f && u1 == 1.0f)) return false;
    auto clear = [](double a, double b, double size, double t0, double t1, int from, int to) {
      constexpr double kMargin = 1.0 / 256.0;
      for (int p = from; p < to; ++p) {
        const double centre = p + 0.5;
        if (centre <= a || centre >= b) continue;
        const double texel = (t0 + (centre - a) / (b - a) * (t1 - t0)) * size;
        const double fraction = texel - std::floor(texel);
        if (fraction < kMargin || fraction > 1.0 - kMargin) return false;
      }
      return true;
    };
    return clear(rect.x0, rect.x1, texture->StorageWidth(), u0, u1, 0, static_cast<int>(read)) &&
           clear(rect.y0, rect.y1, texture->StorageHeight(), v0, v1, 0, static_cast<int>(reach_.h));
  }

  // The world image into the screen target, before entry before: its pass first when
  // it was left out and what it lays over can show it, and nothing when the pass's
  // cover comes after it and hides it.
  void DrawWorld(size_t before) {
    if (WorldHidden(before)) {
      worldDrawn_ = true;
      return;
    }
    batch_.Flush();
    worldDrawn_ = true;
    if (!worldPassed_) {
      if (KeepsWhatIsUnder(device_, device_->GetRenderState(qm::RenderState::AlphaBlendEnable)))
        return;
      WorldPass();
      SetTarget(kTargetScreen);
      CutTo(device_, ScreenRect());
    }
    DrawClipped(game_, Target(kTargetWorld), cameraX_, cameraY_,
                cameraX_ + kTargetSize * game_.Zoom, cameraY_ + kTargetSize * game_.Zoom, 0.0f,
                0.0f, 1.0f, 1.0f, kOpaqueWhite, ScreenReachFor(ripplesLeft_), reach_.h);
  }

  // The white fade's plate alpha this frame, or -1 when none is drawn.
  int FadeAlpha() const {
    if (!fading_) return -1;
    const float counter = static_cast<float>(game_.WhiteFadeCounter);
    const float step = game_.WhiteFadeStep;
    const float level = counter * step;
    if (step < 0.0f && -step * counter < 255.0f)
      return (static_cast<int>(std::trunc(level)) + 255) & 0xFF;
    if (step > 0.0f && level < 255.0f) return static_cast<int>(std::trunc(level)) & 0xFF;
    return -1;
  }

  CACTGame& game_;
  qm::Device* device_;
  const std::vector<SLayerEntry>& entries_;
  const SReach reach_;
  CSpriteBatch& batch_;
  int ripples_ = 0;
  int ripplesLeft_ = 0;
  float cameraX_ = 0.0f, cameraY_ = 0.0f;
  SRegion worldReach_ = kEverywhere;
  int32_t minLayer_ = kWorldLayerCeiling;
  bool worldPassed_ = false;
  bool worldDrawn_ = false;
  bool paused_ = false;
  int trailTarget_ = kTargetTrailA;
  int previousTrail_ = kTargetTrailB;
  bool fading_ = false;
  int fadeAlpha_ = -1;
  bool glowShows_ = false;
  bool worldMarks_ = false;
  // The screen pass's cover, by its place in entries_, and what it is.
  static constexpr size_t kNoCover = static_cast<size_t>(-1);
  enum class ECover { Hides, Black, Ripple };
  size_t cover_ = kNoCover;
  ECover coverKind_ = ECover::Hides;
};

}  // namespace

void CACTGame::Draw() {
  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  if (!device || static_cast<int>(Targets.size()) < TargetCount || TargetCount <= kTargetWhite)
    return;
  CFrame frame(*this, device);
  frame.PlaceCamera();
  frame.PlanPasses();
  frame.WorldPassWhenItShows();
  frame.ScreenPass();
  frame.ScreenOutput();
  frame.GlowPass();
  frame.WhiteFade();
  frame.Trail();
  frame.FinalCopy();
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
  Owed().Forget();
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
