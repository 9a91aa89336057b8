// CEnemy: an enemy of the action mode, built from one record of "Enemy.bin". It waits
// until it scrolls in at the right edge, then follows its own list of timed actions:
// pushes, accelerations, waves and polar motion, and plain, aimed and homing shots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "action/shot.h"
#include "engine/task.h"
#include "game/mover.h"
#include "game/vector2.h"
#include "game/vector3.h"

// One timed action, parsed from an action line of an enemy record:
// start,end,interval,loop,type, then the values of the type.
class CAction {
 public:
  explicit CAction(const std::string& line);

  int32_t ActionType = 0;  // 0 movement, 1 shot
  SVector2 AccAdd;
  SVector3 VelAdd;
  SVector3 WaveAmp;
  float WaveFreq = 0.0f;    // radians per tick
  float PolarSpeed = 0.0f;  // a whole number
  float PolarAngle = 0.0f;  // whole degrees, counter-clockwise on the screen
  uint8_t WaveOn = 0;
  uint8_t PolarOn = 0;
  // Shared with every shot the action fires: a homing shot reads it while it lives.
  std::shared_ptr<SShotBlock> ShotBlock = std::make_shared<SShotBlock>();
  int32_t StartTick = 0;
  int32_t TickInterval = 1;  // at least 1
  int32_t EndTick = 0;
  uint8_t Looping = 0;
  int32_t ShotsPerWindow = 1;
  int32_t ShotCount = 0;
};

class CEnemy : public CMover {
 public:
  // record: the enemy-table record; (x, y) world pixels; camera: the player's.
  CEnemy(std::vector<std::string> record, int x, int y, const SVector3* camera);
  // A plain 64 x 64 enemy coming in from the right.
  CEnemy();
  ~CEnemy() override;

  void Move(const SKeyState& keys) override;
  bool Update(const SKeyState& keys) override;
  void Fire(const CAction& action);
  bool IsOut(float margin) const;

  std::string Name;
  int32_t KillScore = 0;
  uint8_t Gravity = 0;
  std::vector<std::unique_ptr<CAction>> Actions;
  std::vector<float> ActionTimers;
  uint8_t Active = 0;
  const SVector3* CameraRef = nullptr;  // the player's camera, not owned

 private:
  SVector3 Camera() const;
  void Run(CAction& action, int d);
};
QM_TASK_FITS(CEnemy);
