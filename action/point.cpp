#include "action/point.h"

#include <cmath>
#include <numbers>

#include "action/action_tasks.h"

namespace {

constexpr int kPointTexture = 1;
constexpr float kPointSize = 24.0f;

}  // namespace

CPoint::CPoint(float x, float y, float direction, float cameraX, float cameraY, float speed,
               float accel, int kind, CMover* target)
    : LaunchSpeed(speed), LaunchAccel(accel), TargetMover(target) {
  Texture = GameTexture(kPointTexture);
  SetSize(kPointSize, kPointSize);
  SetUV(160.0f, 32.0f);
  HitRect = SHitRect{0, 0, 24, 24};
  Kind = kind;
  HP = 1;
  Score = 1000;
  Pos.x = x;
  Pos.y = y;
  Angle = direction;
  const float a = 2.0f * std::numbers::pi_v<float> * direction;
  SetVel(std::cos(a) * speed, std::sin(a) * speed);
  SetAcc(std::cos(a) * accel, std::sin(a) * accel);
  DrawPos = SVector2{x - cameraX, y - cameraY};
}

void CPoint::Move(const SKeyState& /*keys*/) {
  if (Attracted && TargetMover) {
    ExtraSpeed += 0.2f;
    const float cx = TargetMover->CenterX();
    const float cy = TargetMover->CenterY();
    Angle = std::atan2(cy - (Pos.y + kPointSize / 2.0f), cx - (Pos.x + kPointSize / 2.0f));
    const float speed = 10.0f + ExtraSpeed;
    SetVel(std::cos(Angle) * speed, std::sin(Angle) * speed);
  }
  // The release acceleration stays, also while the point homes in.
  const float t = ActionTimeScale();
  Vel.x += Acc.x;
  Vel.y += Acc.y;
  Pos.x += Vel.x * t;
  Pos.y += Vel.y * t;
}

bool CPoint::Update(const SKeyState& /*keys*/) {
  if (HP <= 0) return false;
  return !IsOut(5.0f);
}

void CPoint::Attract(CMover* /*mover*/) { Attracted = 1; }

bool CPoint::IsOut(float m) const {
  // An attracted point is on its way home wherever it is; one far to the right is
  // still to come on screen.
  if (Attracted) return false;
  return DrawPos.x < -m || DrawPos.y < -m || DrawPos.y > m + 480.0f;
}
