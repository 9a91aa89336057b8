// Button tests shared by the story stages and screens.
#pragma once

#include "engine/input.h"
#include "game/buttons.h"

// The confirm button: logical button 4.
inline constexpr int kButtonDecide = KEY_Z;
inline constexpr int kButtonMenu = KEY_A;  // logical button 7

// Up or down pressed this tick: the cursor sound of every menu screen.
inline bool CursorPressed(const SKeyState& keys) {
  return Pressed(keys, KEY_DOWN) || Pressed(keys, KEY_UP);
}
