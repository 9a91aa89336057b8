/*
 * Holds the direction arithmetic and the step and warp mechanics shared by the puzzle player and
 * the blocks. The callers own the counters: they raise StepCounter and lower WarpCounter, one tick
 * at a time. On a collision SnapAgainst follows EndStep and still needs the motion in Vel.
 */
#include "puzzle/movable.h"

#include <numbers>

#include "game/act_game.h"

SVector2 AheadOffset(int32_t dir, float d) {
  switch (dir) {
    case kDirLeft:
      return {-d, 0.0f};
    case kDirUp:
      return {0.0f, -d};
    case kDirDown:
      return {0.0f, d};
    default:
      return {d, 0.0f};
  }
}

float DirectionAngle(int32_t dir) {
  constexpr float pi = std::numbers::pi_v<float>;
  switch (dir) {
    case kDirLeft:
      return -pi;
    case kDirUp:
      return -pi / 2.0f;
    case kDirDown:
      return pi / 2.0f;
    default:
      return 0.0f;
  }
}

bool IsOppositeDirection(int32_t a, int32_t b) {
  return (a == kDirRight && b == kDirLeft) || (a == kDirLeft && b == kDirRight) ||
         (a == kDirUp && b == kDirDown) || (a == kDirDown && b == kDirUp);
}

CTaskList* GameTaskList() { return g_game ? g_game->Tasks : nullptr; }

CMovable::CMovable() = default;

CMovable::~CMovable() = default;

void CMovable::EndStep() {
  // A step already at 16 is left alone, so Moving stays 1 until the next tick clears it.
  if (Moving && StepCounter < kStepFrames) {
    Moving = 0;
    StepCounter = kStepFrames;
  }
}

void CMovable::SnapAgainst(const CMover* m, bool horizontal) {
  float& p = horizontal ? Pos.x : Pos.y;
  const float v = horizontal ? Vel.x : Vel.y;
  const float mp = horizontal ? m->Pos.x : m->Pos.y;
  const int mLow = horizontal ? m->HitRect.left : m->HitRect.top;
  const int mHigh = horizontal ? m->HitRect.right : m->HitRect.bottom;
  const int low = horizontal ? HitRect.left : HitRect.top;
  const int high = horizontal ? HitRect.right : HitRect.bottom;
  // Moving right into a wall at 96 with edges 0 and 32, a box 32 wide stops at 96 + 0 - 32 = 64.
  // Without motion on this axis the position stays.
  if (v > 0.0f) p = mp + static_cast<float>(mLow) - static_cast<float>(high);
  if (v < 0.0f) p = mp + static_cast<float>(mHigh) - static_cast<float>(low);
}

void CMovable::WarpSqueeze() {
  if (WarpCounter > 30) {
    Scale.x -= 1.0f / 30.0f;
    Scale.y += 1.0f / 30.0f;
  }
  if (WarpCounter == 30) SetPos(WarpTarget.x, WarpTarget.y);
  if (WarpCounter <= 30) {
    Scale.x += 1.0f / 30.0f;
    Scale.y -= 1.0f / 30.0f;
  }
}
