// CPoint: a score point worth 1000 that a dying enemy throws out. It flies and slows
// on its own until the player dashes; from then on it homes in on the player.
#pragma once

#include <cstdint>

#include "engine/task.h"
#include "game/mover.h"

class CPoint : public CMover {
 public:
  // direction is a fraction of a turn; target is where an attracted point flies.
  CPoint(float x, float y, float direction, float cameraX, float cameraY, float speed, float accel,
         int kind, CMover* target);

  void Move(const SKeyState& keys) override;
  bool Update(const SKeyState& keys) override;
  // The point flies to its own target, whoever attracts it.
  void Attract(CMover* mover) override;
  bool IsOut(float margin) const;

  float LaunchSpeed = 0.0f;
  float LaunchAccel = 0.0f;
  uint8_t Attracted = 0;
  CMover* TargetMover = nullptr;  // not owned; the player lives as long as the stage
  float ExtraSpeed = 0.0f;
};
QM_TASK_FITS(CPoint);
