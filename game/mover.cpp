/*
 * Moves the game's objects, tests them for collision and draws their sprites. Movers take their
 * memory from the pool behind g_game->Tasks and join that list as they are built, so g_game must
 * be set before one is created. SetPos and Advance keep DrawPos in step with Pos; the hit tests
 * work from Pos and HitRect, while SpriteQuad works from DrawPos, Size and UV. Draw submits the
 * quad SpriteQuad builds, and UsesDefaultDraw tells whether an object still ends up in that Draw.
 */
#include "game/mover.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/texture.h"
#include "game/act_game.h"
#include "platform/gfx.h"

// The Draw an object's class ends up calling, read from its vtable. Under the Itanium
// C++ ABI (GCC and clang) a pointer to a virtual member function holds 1 plus the
// function's offset in the vtable, in bytes. Elsewhere nothing counts as default and
// every object draws alone.
#if defined(__GXX_ABI_VERSION)
namespace {
using DrawFunction = void*;
// Stays null until the first mover is constructed; UsesDefaultDraw answers false while it is null.
DrawFunction g_defaultDraw = nullptr;
DrawFunction DrawOf(const CMover* m) {
  // Mirrors the two words of a member function pointer, so that memcpy can read them where no cast
  // is allowed.
  struct MemberPointer {
    std::ptrdiff_t ptr;
    std::ptrdiff_t adj;
  };
  const auto draw = &CMover::Draw;
  static_assert(sizeof(draw) == sizeof(MemberPointer));
  MemberPointer raw;
  std::memcpy(&raw, &draw, sizeof raw);
  // An even value is not in the form described above. Returning null leaves g_defaultDraw null, so
  // quads are then drawn one by one.
  if ((raw.ptr & 1) == 0) return nullptr;
  void* const* vtable = *reinterpret_cast<void* const* const*>(m);
  // The byte offset becomes a slot index: with 8-byte pointers, a ptr of 17 means offset 16, which
  // is slot 2.
  return vtable[(raw.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*))];
}
}  // namespace
bool CMover::UsesDefaultDraw() const { return g_defaultDraw && DrawOf(this) == g_defaultDraw; }
#else
namespace {
void* g_defaultDraw = nullptr;
void* DrawOf(const CMover*) { return nullptr; }
}  // namespace
bool CMover::UsesDefaultDraw() const { return false; }
#endif

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, which would read g_game->Tasks.
void* CMover::operator new(size_t size) noexcept {
  if (!g_game) return nullptr;
  return CTask::operator new(size, g_game->Tasks);
}

void CMover::operator delete(void* p) noexcept {
  if (p && g_game) CTask::operator delete(p, g_game->Tasks);
}

CMover::CMover() : CTask(g_game->Tasks) {
  SetColor(SColor(kOpaqueWhite));
  // While the base is being built the object is a plain mover: its Draw is the default.
  if (!g_defaultDraw) g_defaultDraw = DrawOf(this);
}

CMover::~CMover() = default;

bool CMover::Update(const SKeyState& /*keys*/) { return true; }

void CMover::Move(const SKeyState& /*keys*/) {}

void CMover::Reset() {}

void CMover::Attract(CMover* /*mover*/) {}

// Pos.z keeps its value. DrawPos is overwritten, so an offset given to the drawn position must be
// set again after each call.
void CMover::SetPos(float x, float y) {
  Pos.x = x;
  Pos.y = y;
  DrawPos = SVector2{x, y};
}

void CMover::SetPos(const SVector3& pos) { SetPos(pos.x, pos.y); }

void CMover::SetVel(float x, float y) {
  Vel.x = x;
  Vel.y = y;
}

void CMover::SetAcc(float x, float y) {
  Acc.x = x;
  Acc.y = y;
}

void CMover::SetUV(float u, float v) { UV = STexel{u, v}; }

void CMover::SetSize(float w, float h) { Size = SVector2{w, h}; }

void CMover::SetColor(const SColor& color) {
  Color = color;
  for (SColor& corner : VertexColor) corner = color;
}

// The channels are cut to whole steps, not rounded: 0.5 gives 127. Only the low 8 bits of alpha
// count, so 256 would act as 0. Corner colours set one by one are lost, because SetColor fills all
// four.
void CMover::SetAlpha(int alpha) {
  auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int>(v * 255.0f)) & 0xFF; };
  uint32_t argb = (static_cast<uint32_t>(alpha) & 0xFF) << 24 | channel(Color.r) << 16 |
                  channel(Color.g) << 8 | channel(Color.b);
  SetColor(SColor(argb));
}

// Acc is added once per call and not scaled by dt, and the new velocity already applies to this
// step: with Pos.x 10, Vel.x 2, Acc.x 0.5 and dt 1, Vel.x becomes 2.5 and Pos.x 12.5.
void CMover::Advance(float dt) {
  Vel.x += Acc.x;
  Vel.y += Acc.y;
  Pos.x += Vel.x * dt;
  Pos.y += Vel.y * dt;
  SetPos(Pos);
}

// DrawPos is copied as it is, not through SetPos, so a gap between it and Pos survives. The z
// components, Scale, Shear, colours and hit box stay this mover's own.
void CMover::CopyPose(const CMover& other) {
  Texture = other.Texture;
  Pos.x = other.Pos.x;
  Pos.y = other.Pos.y;
  Vel.x = other.Vel.x;
  Vel.y = other.Vel.y;
  Acc.x = other.Acc.x;
  Acc.y = other.Acc.y;
  Size = other.Size;
  DrawPos = other.DrawPos;
  UV = other.UV;
  Angle = other.Angle;
  Mirror = other.Mirror;
}

// Hit boxes come from data; their edges are summed without overflowing.
float CMover::CenterX() const {
  // Odd sums are cut toward zero: edges 0 and 31 give 15, edges -4 and 1 give -1.
  return Pos.x + static_cast<float>((int64_t{HitRect.left} + HitRect.right) / 2);
}

float CMover::CenterY() const {
  return Pos.y + static_cast<float>((int64_t{HitRect.top} + HitRect.bottom) / 2);
}

bool CMover::HitCircle(const CMover* other) const {
  if (!other) return false;
  return HitCircleRadius(other, Radius + other->Radius);
}

// Comparing squares avoids a square root: centres 6 and 8 pixels apart give 36 + 64 = 100, which a
// radius of 10 just reaches.
bool CMover::HitCircleRadius(const CMover* other, float radius) const {
  if (!other) return false;
  float dx = CenterX() - other->CenterX();
  float dy = CenterY() - other->CenterY();
  return radius * radius >= dx * dx + dy * dy;
}

namespace {

// Only self is shifted, by (dx, dy). The strict comparisons let neighbours touch: a box ending at
// x 32 does not overlap one starting at 32.
bool BoxesOverlap(const CMover& self, float dx, float dy, const CMover& other) {
  float left = self.Pos.x + dx + self.HitRect.left;
  float right = self.Pos.x + dx + self.HitRect.right;
  float top = self.Pos.y + dy + self.HitRect.top;
  float bottom = self.Pos.y + dy + self.HitRect.bottom;
  return other.Pos.x + other.HitRect.right > left && other.Pos.x + other.HitRect.left < right &&
         other.Pos.y + other.HitRect.bottom > top && other.Pos.y + other.HitRect.top < bottom;
}

}  // namespace

bool CMover::HitRectWith(const CMover* other) const {
  return other && BoxesOverlap(*this, 0.0f, 0.0f, *other);
}

bool CMover::HitRectMoved(const CMover* other, float distance, float angle) const {
  if (!other) return false;
  float dx = std::cos(angle) * distance;
  float dy = std::sin(angle) * distance;
  // A step along an axis is exact: cos(pi/2) is not quite 0 in floats, and that crumb
  // would make boxes that only touch overlap.
  float crumb = std::fabs(distance) * 1e-5f;
  // For distance 8 at pi/2, dx comes out near -3.5e-7, far below the crumb of 8e-5, and is set to
  // 0.
  if (std::fabs(dx) < crumb) dx = 0.0f;
  if (std::fabs(dy) < crumb) dy = 0.0f;
  return BoxesOverlap(*this, dx, dy, *other);
}

// The foot point is the middle of the hit box horizontally and its bottom edge vertically.
int CMover::OnQuad(const CMover* other) const {
  if (!other) return -1;
  SVector3 foot{CenterX(), Pos.y + static_cast<float>(HitRect.bottom), 0.0f};
  return PointInQuad(foot, other->Corner) ? 1 : -1;
}

// The sign of z tells on which side of edge a-b the point lies; inside, all four signs agree,
// whichever way round the corners run. For the square (0,0), (10,0), (10,10), (0,10), the point
// (5,5) gives 50 four times, while (15,5) gives 50 and then -50, so it is outside.
bool PointInQuad(const SVector3& p, const SVector3 corners[4]) {
  bool allAtLeast = true;
  bool allAtMost = true;
  for (int i = 0; i < 4; ++i) {
    const SVector3& a = corners[i];
    const SVector3& b = corners[(i + 1) % 4];
    float ax = a.x - p.x, ay = a.y - p.y;
    float bx = b.x - p.x, by = b.y - p.y;
    float z = ax * by - ay * bx;
    allAtLeast = allAtLeast && z >= 0.0f;
    allAtMost = allAtMost && z <= 0.0f;
  }
  return allAtLeast || allAtMost;
}

bool CMover::SpriteQuad(SQuadCorner corners[4]) const {
  if (!Texture || !Texture->GetTexture()) return false;
  float imageWidth = static_cast<float>(Texture->GetImageWidth());
  float imageHeight = static_cast<float>(Texture->GetImageHeight());
  // A texture without a picture has no size to take cells from.
  if (imageWidth <= 0.0f || imageHeight <= 0.0f) return false;

  float c = std::cos(Angle);
  float s = std::sin(Angle);
  // A mirrored sprite turns the other way as well as having its left and right texels swapped
  // below.
  if (Mirror) s = -s;
  // Scale grows the sprite about its centre, not its corner: with DrawPos.x 100, Size.x 32 and
  // Scale.x 2, cx is 116 and hx 32, so it spans 84 to 148.
  float hx = Size.x * Scale.x / 2.0f;
  float hy = Size.y * Scale.y / 2.0f;
  float cx = DrawPos.x + Size.x / 2.0f;
  float cy = DrawPos.y + Size.y / 2.0f;

  // Size also measures the cell in the texture, before scaling: UV.u 32 and Size.x 32 in an image
  // 256 wide give 0.125 to 0.25.
  float uL = UV.u / imageWidth;
  float uR = (UV.u + Size.x) / imageWidth;
  float vT = UV.v / imageHeight;
  float vB = (UV.v + Size.y) / imageHeight;
  if (Mirror) std::swap(uL, uR);

  // This corner order must match VertexColor and the shear below, which takes entries 0 and 1 as
  // the top edge.
  const float offsets[4][2] = {{-hx, -hy}, {hx, -hy}, {-hx, hy}, {hx, hy}};
  const float texels[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
  for (int i = 0; i < 4; ++i) {
    float ox = offsets[i][0], oy = offsets[i][1];
    corners[i] = SQuadCorner{cx + ox * c - oy * s, cy + ox * s + oy * c, VertexColor[i].ToARGB(),
                             texels[i][0], texels[i][1]};
  }
  // Added after the rotation, so the top edge slides along screen x whatever the angle.
  corners[0].x += Shear;
  corners[1].x += Shear;
  return true;
}

void CMover::Draw() {
  SQuadCorner corners[4];
  if (!SpriteQuad(corners)) return;
  qm::Device* device = Texture->GetDevice();
  if (Additive && device) {
    device->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
    device->SetRenderState(qm::RenderState::DestBlend, qm::kBlendOne);
  }
  Texture->DrawQuad(corners[0], corners[1], corners[2], corners[3]);
  // The blend state outlives the call, so ordinary alpha blending is put back; otherwise later
  // quads would be drawn additively too.
  if (Additive && device) {
    device->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
    device->SetRenderState(qm::RenderState::DestBlend, qm::kBlendInvSrcAlpha);
  }
}

CTexture* GameTexture(int index) {
  if (!g_game || index < 0 || static_cast<size_t>(index) >= g_game->Textures.size()) return nullptr;
  return g_game->Textures[static_cast<size_t>(index)];
}
