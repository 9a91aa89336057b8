// CPlayer: the runner of the action mode. It always moves to the right, runs faster
// on Right, dashes, jumps once from the ground and once in the air, shoots forward,
// stands on wall and slope chips, collects points and items, blinks after a hit and
// dies when it falls behind the camera or below the screen. It also holds the
// stage's camera.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/task.h"
#include "game/animation.h"
#include "game/mover.h"
#include "game/vector3.h"

enum : int32_t {
  kActRunning = 0,
  kActDashing = 2,
  kActInAir = 3,
  kActDead = 12,
};

enum : int32_t {
  kJumpNotLanded = 0,
  kJumpRising = 1,
  kJumpRiseEnded = 2,
  kJumpFalling = 6,
  kJumpOnGround = 7,
};

class CPlayer : public CMover {
 public:
  // record: a player-table record; the start tile in map cells.
  CPlayer(std::vector<std::string> record, int tileX, int tileY);
  // A 96 x 96 player standing at (48, 352), without animation.
  CPlayer();
  ~CPlayer() override;

  void Move(const SKeyState& keys) override;
  bool Update(const SKeyState& keys) override;
  void Reset() override {}
  void Draw() override;
  void Shoot();

  std::string Name;
  SVector3 Camera;
  SVector3 RunSpeed;
  SVector3 RunAccel;
  SVector3 DashSpeed;
  SVector3 DashDecel;
  float JumpSpeed = 0.0f;
  SVector3 LastStep;
  SVector3 OldPos;
  int32_t ActionState = kActRunning;
  int32_t PhaseTicks = 0;
  int32_t JumpState = kJumpNotLanded;
  int32_t DoubleJumped = 0;
  int32_t ShotWait = 4;
  uint8_t Gravity = 0;
  int32_t Energy = 128;
  int32_t BlinkTicks = 0;
  int32_t DeadTicks = 0;
  uint8_t WasOnSlope = 0;
  float SlopeRise = 0.0f;
  std::unique_ptr<CAnimation> SlowRun;
  std::unique_ptr<CAnimation> FastRun;
  std::unique_ptr<CAnimation> DashAnim;
  std::unique_ptr<CAnimation> SpinAnim;

 private:
  // One pass over the wall chips along one axis; true when a slope chip was passed
  // through with the jump held.
  struct SPass {
    bool onSlope = false;
    bool passedThrough = false;
  };
  void ChipPass(const SKeyState& keys, bool horizontal, SPass& pass);
  void Contacts();
};
QM_TASK_FITS(CPlayer);
