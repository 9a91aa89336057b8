/*
 * Launches, moves and retires shots. A constructor sets look and kind, places the shot and gives
 * it a velocity; the aimed form then replaces that launch with one along the line to its target,
 * while the homing form steers on each tick as its block's Type says. Update returns false once a
 * shot is spent or IsOut finds it off the screen. IsOut reads DrawPos, which the constructors fill
 * in and the stage's camera pass refreshes for scrolling movers; the motion here changes only Pos.
 */
#include "action/shot.h"

#include <cmath>
#include <numbers>

#include "action/action_tasks.h"

namespace {

constexpr int kShotTexture = 1;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;
// Radians per tick, not scaled in slow motion: half a turn takes about 63 ticks.
constexpr float kTurnStep = 0.05f;

// Stands in for a null block: with no speed, no acceleration and Type 0, a shot built from it
// hangs still and never steers.
const SShotBlock kNoBlock{};

}  // namespace

void CShot::SetLook(int kind) {
  Texture = GameTexture(kShotTexture);
  SetSize(32.0f, 32.0f);
  Kind = kind;
  HP = 1;
  if (kind == kKindPlayerShot || kind == kKindEnemyShot) Glow = 1;
  if (kind == kKindPlayerShot) {
    SetUV(96.0f, 0.0f);
    HitRect = SHitRect{0, 13, 32, 21};
    Radius = 30.0f;
  } else {
    SetUV(64.0f, 0.0f);
    HitRect = SHitRect{5, 5, 25, 25};
    Radius = 5.0f;
  }
}

void CShot::Launch(float angle, float speed, float accel) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  SetVel(c * speed, s * speed);
  SetAcc(c * accel, s * accel);
}

CShot::CShot(float x, float y, float direction, float cameraX, float cameraY, float speed,
             float accel, int kind)
    : LaunchSpeed(speed), LaunchAccel(accel) {
  SetLook(kind);
  Pos.x = x;
  Pos.y = y;
  Angle = direction;
  // A direction of 0.25 becomes pi / 2 radians, which flies straight down.
  Launch(kTwoPi * direction, speed, accel);
  DrawPos = SVector2{x - cameraX, y - cameraY};
}

CShot::CShot(float x, float y, float cameraX, float cameraY, int kind,
             std::shared_ptr<const SShotBlock> block)
    : ShotBlockRef(std::move(block)) {
  const SShotBlock& b = ShotBlockRef ? *ShotBlockRef : kNoBlock;
  SetLook(kind);
  Pos.x = x - 16.0f;
  Pos.y = y - 16.0f;
  // Screen y grows downward: a counter-clockwise angle is stored negated.
  Angle = -b.Angle / 360.0f;
  LaunchSpeed = b.Speed;
  LaunchAccel = b.Accel;
  // A block angle of 90 gives Angle -0.25, so -pi / 2 radians, and the shot flies straight up.
  Launch(kTwoPi * Angle, LaunchSpeed, LaunchAccel);
  DrawPos = SVector2{Pos.x - cameraX, Pos.y - cameraY};
}

bool CShot::Update(const SKeyState& /*keys*/) {
  // Acceleration lands before the step: launched at speed 4 with accel 0.5, a shot covers 4.5 on
  // its first tick at full speed.
  Vel.x += Acc.x;
  Vel.y += Acc.y;
  // Slow motion slows enemy shots for good: the factor lands on the velocity itself.
  if (Kind == kKindEnemyShot) {
    const float t = ActionTimeScale();
    Vel.x *= t;
    Vel.y *= t;
  }
  Pos.x += Vel.x;
  Pos.y += Vel.y;
  if (HP <= 0) return false;
  return !IsOut(5.0f);
}

bool CShot::IsOut(float m) const {
  // Player shots start near the left edge and fly right; they are kept a little longer.
  const float left = Kind == kKindEnemyShot ? -m : -(m + 192.0f);
  // With m = 5 an enemy shot is out left of -5 and other kinds left of -197; the remaining limits,
  // 645, -5 and 485, are shared.
  return DrawPos.x < left || DrawPos.x > m + 640.0f || DrawPos.y < -m || DrawPos.y > m + 480.0f;
}

CAiming::CAiming(float x, float y, float cameraX, float cameraY, CMover* target, int kind,
                 std::shared_ptr<const SShotBlock> block)
    : CShot(x, y, cameraX, cameraY, kind, std::move(block)) {
  TargetMover = target;
  // Without a target the base constructor's launch along the block's angle stands.
  if (!target) return;
  Angle = std::atan2(target->Pos.y - Pos.y, target->Pos.x - Pos.x);
  const SShotBlock& b = ShotBlockRef ? *ShotBlockRef : kNoBlock;
  Launch(Angle, b.Speed, b.Accel);
}

CHorming::CHorming(float x, float y, float cameraX, float cameraY, CMover* target, int kind,
                   std::shared_ptr<const SShotBlock> block)
    : CShot(x, y, cameraX, cameraY, kind, std::move(block)) {
  TargetMover = target;
}

bool CHorming::Update(const SKeyState& /*keys*/) {
  const SShotBlock& b = ShotBlockRef ? *ShotBlockRef : kNoBlock;
  if (TargetMover) {
    const float dx = TargetMover->Pos.x - Pos.x;
    const float dy = TargetMover->Pos.y - Pos.y;
    const float h = b.HomingSpeed;
    const float a = b.HomingAccel;
    switch (b.Type) {
      case kShotReaim:
        Angle = std::atan2(dy, dx);
        SetVel(std::cos(Angle) * h, std::sin(Angle) * h);
        break;
      case kShotAxisAccel:
        // Only the sign of each distance counts, so the pull is as strong near the target as far
        // away; 0 counts as positive.
        Acc.x = dx >= 0.0f ? a : -a;
        Acc.y = dy >= 0.0f ? a : -a;
        Vel.x += Acc.x;
        Vel.y += Acc.y;
        break;
      case kShotTurning: {
        const float g = std::atan2(dy, dx);
        // Moves Angle by a whole turn so that the shorter way round is taken: from 3.0 toward -3.0
        // the gap of 6.0 exceeds pi, Angle becomes about -3.28, and the shot turns up through 0.28
        // instead of down through 6.
        if (Angle - g > kPi) Angle -= kTwoPi;
        if (Angle - g < -kPi) Angle += kTwoPi;
        // Turns toward the target, and from below stops short rather than overshoot.
        if (Angle - g < 0.0f) Angle += kTurnStep;
        if (Angle - g > 0.0f) Angle -= kTurnStep;
        SetVel(std::cos(Angle) * h, std::sin(Angle) * h);
        break;
      }
      default:
        break;
    }
  }

  // Here slow motion scales the step and leaves Vel alone, unlike CShot::Update, so the shot
  // regains its pace when time does.
  const float t = ActionTimeScale();
  Vel.x += Acc.x;
  Vel.y += Acc.y;
  Pos.x += Vel.x * t;
  Pos.y += Vel.y * t;

  CMover* hit = nullptr;
  ForEachMover([&](CMover* m) {
    // The callback cannot stop the walk, so the first prey found is kept and later ones are passed
    // over.
    if (hit) return;
    const bool prey = Kind == kKindEnemyShot ? m->Kind == kKindPlayer
                                             : Kind == kKindPlayerShot &&
                                                   (m->Kind == kKindEnemy || m->Kind == kKindBoss);
    if (prey && HitCircle(m)) hit = m;
  });
  if (hit) {
    LoseHitPoint(hit);
    PlayActionSE(2);
    TargetMover = nullptr;
    return false;
  }
  return !IsOut(5.0f);
}
