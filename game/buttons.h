// Button tests on one tick's key states, for every stage and object that reads them.
#pragma once

#include "engine/input.h"

inline bool Pressed(const SKeyState& keys, int button) {
  return keys.State[button] == KEYSTATE_PUSHED;
}

// Pressed this tick or held.
inline bool PressedOrHeld(const SKeyState& keys, int button) {
  return keys.State[button] == KEYSTATE_PUSHED || keys.State[button] == KEYSTATE_HELD;
}
