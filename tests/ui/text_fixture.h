// The game object headless for the text, menu and conversation tests, with key
// states written by hand and a look at the task list.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/input.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "tests/game/game_fixture.h"

namespace text_test {

// Buttons pressed this tick (state 2); held ones (state 3) in the second list.
inline SKeyState Keys(std::initializer_list<int> pressed = {},
                      std::initializer_list<int> held = {}) {
  SKeyState k;
  k.Clear();
  for (int b : pressed) {
    k.Down[b] = KEYDOWN_BUTTON;
    k.State[b] = KEYSTATE_PUSHED;
  }
  for (int b : held) {
    k.Down[b] = KEYDOWN_BUTTON;
    k.State[b] = KEYSTATE_HELD;
  }
  return k;
}

// The live tasks, oldest first.
inline std::vector<CMover*> Tasks() {
  std::vector<CMover*> out;
  CTaskIterator it(g_game->Tasks);
  while (it.HasNext()) out.push_back(static_cast<CMover*>(it.Next()));
  return out;
}

inline int CountKind(int kind) {
  int n = 0;
  for (CMover* m : Tasks()) n += m->Kind == kind;
  return n;
}

inline int Alpha(const CMover* m) { return static_cast<int>((m->Color.ToARGB() >> 24) & 0xFF); }

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { h.Make(); }
  // One Update of every live task, as the tick's walk does it (the text tests drive
  // the objects without a stage).
  void UpdateAll(const SKeyState& keys) {
    CTaskIterator it(g_game->Tasks);
    while (it.HasNext()) {
      auto* m = static_cast<CMover*>(it.Next());
      m->Move(keys);
      if (!m->Update(keys)) it.Erase();
    }
  }
  HeadlessGame h;
};

}  // namespace text_test
