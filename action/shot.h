// The shots of the action mode: the straight shot that the player fires forward and
// enemies fire as their plain shot, the aimed shot, and the homing shot that steers
// toward its target and tests its own hits.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/task.h"
#include "game/mover.h"

// The shot values of one enemy shot action. Homing shots read it on every tick, so
// each shot shares it with the action that fired it.
struct SShotBlock {
  float Accel = 0.0f;
  float Speed = 0.0f;
  float Angle = 0.0f;  // degrees, counter-clockwise on the screen
  float Unused = 0.0f;
  int32_t Type = 0;  // 0 plain, 1 aimed, 2 re-aim, 3 axis acceleration, 4 turning
  float HomingAccel = 0.0f;
  float HomingSpeed = 0.0f;
};

enum : int32_t {
  kShotPlain = 0,
  kShotAimed = 1,
  kShotReaim = 2,
  kShotAxisAccel = 3,
  kShotTurning = 4,
};

class CShot : public CMover {
 public:
  // The player's form: from (x, y) in direction (a fraction of a turn).
  CShot(float x, float y, float direction, float cameraX, float cameraY, float speed, float accel,
        int kind);
  // An enemy's form: centred on (x, y), flying as the block says.
  CShot(float x, float y, float cameraX, float cameraY, int kind,
        std::shared_ptr<const SShotBlock> block);

  bool Update(const SKeyState& keys) override;
  // Off the screen by more than margin, judged on the draw position.
  bool IsOut(float margin) const;

  CMover* TargetMover = nullptr;  // not owned; the player outlives every shot
  std::shared_ptr<const SShotBlock> ShotBlockRef;
  float LaunchSpeed = 0.0f;
  float LaunchAccel = 0.0f;

 protected:
  // Velocity and acceleration along angle (radians).
  void Launch(float angle, float speed, float accel);

 private:
  void SetLook(int kind);
};
QM_TASK_FITS(CShot);

class CAiming : public CShot {
 public:
  // Flies straight at where target stands now.
  CAiming(float x, float y, float cameraX, float cameraY, CMover* target, int kind,
          std::shared_ptr<const SShotBlock> block);
};
QM_TASK_FITS(CAiming);

class CHorming : public CShot {
 public:
  CHorming(float x, float y, float cameraX, float cameraY, CMover* target, int kind,
           std::shared_ptr<const SShotBlock> block);

  bool Update(const SKeyState& keys) override;
};
QM_TASK_FITS(CHorming);
