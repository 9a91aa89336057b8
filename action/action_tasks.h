// What every object of the action mode asks of the game: its task list walked in
// creation order, the motion time scale, the sound effects by number, and the
// button states.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/table.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/buttons.h"
#include "game/mover.h"
#include "puzzle/movable.h"

// f(mover) is called for every task in list order; f must not destroy tasks.
template <class F>
void ForEachMover(F&& f) {
  WalkMovers([&](CMover* m) {
    f(m);
    return true;
  });
}

// The first task of kind in list order, or null.
inline CMover* FirstMoverOfKind(int kind) {
  CMover* found = nullptr;
  WalkMovers([&](CMover* m) {
    if (m->Kind == kind) found = m;
    return found == nullptr;
  });
  return found;
}

// Whether target is still one of the live tasks, so that a pointer kept from an
// earlier tick may be used.
inline bool IsLiveMover(const CMover* target) {
  bool found = false;
  if (!target) return false;
  ForEachMover([&](CMover* m) { found = found || m == target; });
  return found;
}

inline float ActionTimeScale() { return g_game ? g_game->TimeScale : 1.0f; }

inline void PlayActionSE(int n) {
  if (g_game) g_game->PlaySE(g_game->SoundEffect(n));
}

inline bool IsReleased(const SKeyState& keys, int button) {
  return keys.State[button] == KEYSTATE_RELEASED;
}
inline bool IsHeld(const SKeyState& keys, int button) {
  return keys.State[button] == KEYSTATE_HELD;
}

// Hit points, scores and energy come from data and may run far either way; they stop
// at the ends of their range rather than wrap.
inline void AddClamped(int32_t& value, int64_t delta) {
  value = static_cast<int32_t>(std::clamp<int64_t>(value + delta, INT32_MIN, INT32_MAX));
}
inline void LoseHitPoint(CMover* m) {
  if (m) AddClamped(m->HP, -1);
}
