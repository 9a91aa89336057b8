// Button tests shared by the story stages and screens.
#pragma once

#include "engine/input.h"

// The confirm button: logical button 4.
inline constexpr int kButtonDecide = KEY_Z;
inline constexpr int kButtonMenu = KEY_A;  // logical button 7

inline bool Pressed(const SKeyState& keys, int button) {
  return keys.State[button] == KEYSTATE_PUSHED;
}

inline bool PressedOrHeld(const SKeyState& keys, int button) {
  return keys.State[button] == KEYSTATE_PUSHED || keys.State[button] == KEYSTATE_HELD;
}

// Up or down pressed this tick: the cursor sound of every menu screen.
inline bool CursorPressed(const SKeyState& keys) {
  return Pressed(keys, KEY_DOWN) || Pressed(keys, KEY_UP);
}
