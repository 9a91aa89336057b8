/*
 * Makes short-lived sprites that move, grow and fade out. The constructors take either a whole
 * cell of the effect texture or a rectangle cut from another texture, and place it around a point
 * or a mover. Update then counts Life, waits out Delay, and runs one of two fades chosen by
 * Additive, returning false when the fade is over.
 */
#include "game/effect.h"

#include <cmath>

namespace {

constexpr int kEffectTexture = 3;
constexpr float kEffectCell = 256.0f;
constexpr uint32_t kStreakColor = 0xFF8080FF;
constexpr uint32_t kCutOutColor = 0xFF808080;

}  // namespace

CEffect::CEffect(float x, float y, float vx, float vy, float cameraX, float cameraY, float scaleX,
                 float scaleY, float angle, float r, float g, float b, float a)
    : CEffect(x, y, vx, vy, cameraX, cameraY, scaleX, scaleY, angle, r, g, b, a, 0) {}

CEffect::CEffect(float x, float y, float vx, float vy, float cameraX, float cameraY, float scaleX,
                 float scaleY, float angle, float r, float g, float b, float a, int delay) {
  Kind = kKindEffect;
  Texture = GameTexture(kEffectTexture);
  SetUV(0.0f, 0.0f);
  SetSize(kEffectCell, kEffectCell);
  // x and y name the centre, while Pos is the top-left corner, so half a cell is taken off.
  SetPos(x - kEffectCell / 2.0f, y - kEffectCell / 2.0f);
  DrawPos = SVector2{Pos.x - cameraX, Pos.y - cameraY};
  SetVel(vx, vy);
  Scale = SVector2{scaleX, scaleY};
  // Update sets Scale to zero during the delay and needs this copy to bring the size back.
  StartScale = Scale;
  Angle = angle;
  SetColor(SColor(r, g, b, a));
  Additive = 1;
  Delay = delay;
}

CEffect::CEffect(float x, float y, float dx, float dy) {
  Kind = kKindEffect;
  Texture = GameTexture(kEffectTexture);
  SetUV(0.0f, 0.0f);
  SetSize(kEffectCell, kEffectCell);
  SetPos(x - kEffectCell / 2.0f, y - kEffectCell / 2.0f);
  Scale = SVector2{0.05f, 0.125f};
  StartScale = Scale;
  // Angle 0 points along positive y: a direction of (0, 1) gives 0, and (1, 0) gives minus a
  // quarter turn.
  Angle = -std::atan2(dx, dy);
  SetColor(SColor(kStreakColor));
  Additive = 1;
}

CEffect::CEffect(const CMover* m, const SVector3& camera) {
  Kind = kKindEffect;
  Texture = GameTexture(kEffectTexture);
  SetUV(0.0f, 0.0f);
  SetSize(kEffectCell, kEffectCell);
  SVector2 at = Anchor(m, 0.0f, 0.0f);
  SetPos(at.x - kEffectCell / 2.0f, at.y - kEffectCell / 2.0f);
  DrawPos = SVector2{Pos.x - camera.x, Pos.y - camera.y};
  Scale = SVector2{0.125f, 0.05f};
  StartScale = Scale;
  if (m) Angle = -std::atan2(m->Vel.x, m->Vel.y);
  SetColor(SColor(kStreakColor));
  Additive = 1;
}

CEffect::CEffect(const CMover* m, const SVector3& camera, int textureIndex, int left, int top,
                 int right, int bottom, float dx, float dy) {
  CutOut(m, textureIndex, left, top, right, bottom, dx, dy);
  DrawPos = SVector2{Pos.x - camera.x, Pos.y - camera.y};
  SetVel(-5.0f, 0.0f);
  Spin = -0.01f;
  if (m) Angle = -std::atan2(m->Vel.x, m->Vel.y);
  SetColor(SColor(kCutOutColor));
  Additive = 1;
}

CEffect::CEffect(const CMover* m, int textureIndex, int left, int top, int right, int bottom,
                 float dx, float dy) {
  CutOut(m, textureIndex, left, top, right, bottom, dx, dy);
  Spin = -0.01f;
  SetColor(SColor(kOpaqueBlack));
  // Replaces the layer CutOut has just set, one above the mover, with one below it, so this has to
  // come after that call.
  if (m) Layer = m->Layer - 1;
}

void CEffect::CutOut(const CMover* m, int textureIndex, int left, int top, int right, int bottom,
                     float dx, float dy) {
  Kind = kKindEffect;
  Texture = GameTexture(textureIndex);
  SetUV(static_cast<float>(left), static_cast<float>(top));
  SetSize(static_cast<float>(right - left), static_cast<float>(bottom - top));
  SVector2 at = Anchor(m, dx, dy);
  SetPos(at.x - Size.x / 2.0f, at.y - Size.y / 2.0f);
  Scale = SVector2{0.5f, 0.5f};
  StartScale = Scale;
  Glow = 0;
  if (m) Layer = m->Layer + 1;
}

SVector2 CEffect::Anchor(const CMover* m, float dx, float dy) {
  // Without a mover the offsets themselves serve as the position.
  if (!m) return SVector2{dx, dy};
  // The anchor is the left edge of the hit rectangle at the mover's vertical centre, not the
  // middle of the sprite.
  return SVector2{static_cast<float>(m->HitRect.left) + m->Pos.x + dx, m->CenterY() + dy};
}

bool CEffect::Update(const SKeyState& /*keys*/) {
  ++Life;
  // With a delay of 3, updates 1 and 2 hide the sprite, update 3 restores its size, and movement
  // starts on update 4 with t = 1. With no delay the first update already moves it.
  if (Life == Delay) Scale = StartScale;
  if (Life < Delay) Scale = SVector2{0.0f, 0.0f};
  if (Life <= Delay) return true;

  int t = Life - Delay;
  SetPos(Pos.x + Vel.x, Pos.y + Vel.y);
  Angle += Spin;
  if (Additive) {
    // Growth slows with age: a factor of 1.75 at t = 1, then 1.375 at t = 2. Updates up to Delay
    // return earlier, so t is at least 1 and the division holds.
    float grow = 1.0f + 0.75f / static_cast<float>(t);
    Scale.x *= grow;
    Scale.y *= grow;
    int64_t square = static_cast<int64_t>(t) * t;
    SColor faded = Color;
    faded.a -= static_cast<float>(square & 0xFF) / 255.0f;
    SetColor(faded);
    // True up to t = 15, where the square is 225; at t = 16 it is 256 and the effect ends. The
    // mask makes that last step take 0 from alpha.
    return square < 255;
  }
  Scale.x += 0.01f;
  Scale.y += 0.01f;
  // Falls by 4 an update, so t = 63 still leaves 3 and t = 64 reaches 0 and returns false.
  int alpha = 255 - 4 * t;
  SetAlpha(alpha);
  return alpha > 0;
}
