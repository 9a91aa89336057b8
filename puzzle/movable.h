// CMovable: the base of everything that steps over the puzzle grid one 32-pixel tile
// at a time, the puzzle player and the puzzle items. It carries the step, the
// contacts with arrow floors, switches and warp pads, and the warp under way.
#pragma once

#include <cstdint>

#include "engine/task.h"
#include "game/mover.h"
#include "game/vector2.h"
#include "game/vector3.h"

// Grid directions; screen y grows downward, so up is -y.
enum : int32_t {
  kDirRight = 1,
  kDirLeft = 2,
  kDirUp = 3,
  kDirDown = 4,
};

// A step takes this many ticks of 2 pixels; a counter at 16 rests on the grid.
inline constexpr int32_t kStepFrames = 16;
inline constexpr int32_t kWarpFrames = 60;
inline constexpr float kTilePixels = 32.0f;

// The offset of a box moved d pixels ahead in direction dir; any direction outside
// 1..4 counts as right.
SVector2 AheadOffset(int32_t dir, float d);
// The angle the break reach uses for dir: 0, -pi, -pi/2, +pi/2; 0 outside 1..4.
float DirectionAngle(int32_t dir);
// 1 against 2 and 3 against 4.
bool IsOppositeDirection(int32_t a, int32_t b);

// The game's task list; null before the game has one.
CTaskList* GameTaskList();

// Calls visit(mover) for every task of the game's list in list order, tasks added
// meanwhile included, until visit returns false or the list is cleared.
template <class Visit>
void WalkMovers(Visit visit) {
  CTaskList* list = GameTaskList();
  if (!list) return;
  CTaskIterator it(list);
  while (CTask* task = it.Next()) {
    // Every task of the game's list is a mover.
    if (!visit(static_cast<CMover*>(task))) return;
  }
}

class CMovable : public CMover {
 public:
  CMovable();
  ~CMovable() override;

  // The tick's share of a warp under way: the sprite narrows and stretches over the
  // first half, lands on the target at the middle and comes back over the second.
  void WarpSqueeze();
  // A step under way ends where it stands, so the next tick starts at rest.
  void EndStep();
  // Brings the box, moving along the axis, flush against m's box.
  void SnapAgainst(const CMover* m, bool horizontal);

  uint8_t OnArrow = 0;
  int32_t StepCounter = 0;
  uint8_t Moving = 0;
  SVector3 PrevPos;
  uint8_t OnSwitch = 0;
  uint8_t Warping = 0;
  uint8_t OnPad = 0;
  CMover* TileUnder = nullptr;  // the pad or switch the player overlaps; not owned
  int32_t WarpCounter = 0;
  SVector2 WarpTarget;
};
QM_TASK_FITS(CMovable);
