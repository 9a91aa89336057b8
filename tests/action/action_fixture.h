// The game object headless with a stand-in stage that only lets the tick walk the
// tasks, for tests of the action mode's objects; and a few records and map pieces.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "action/action_tasks.h"
#include "engine/input.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "tests/game/game_fixture.h"

namespace action_test {

// A player record: hit points 3, a 64 x 64 sprite with the box (16, 8)-(48, 64),
// gravity, run speed 7, acceleration 1, dash 20 slowing by 1, jump 12.
inline std::vector<std::string> RunnerRecord(int hp = 3) {
  return {"#0", "runner", std::to_string(hp), "64,64", "16,8,48,64", "10", "1", "5", "7", "1", "20",
          "1",  "12"};
}

// A plain block of the given kind standing at (x, y), 32 x 32.
inline CMover* Block(float x, float y, int kind = kKindWall) {
  CMover* m = new CMover();
  m->SetPos(x, y);
  m->HitRect = SHitRect{0, 0, 32, 32};
  m->Kind = kind;
  return m;
}

// A row of wall chips from tile column first to last on tile row row.
inline void FloorRow(int first, int last, int row) {
  for (int c = first; c <= last; ++c)
    Block(static_cast<float>(c * 32), static_cast<float>(row * 32));
}

// How many live tasks are of kind.
inline int CountOfKind(int kind) {
  int n = 0;
  ForEachMover([&](CMover* m) { n += m->Kind == kind; });
  return n;
}
// Every live task of class T, in list order.
template <class T>
std::vector<T*> AllOf() {
  std::vector<T*> found;
  ForEachMover([&](CMover* m) {
    if (auto* t = dynamic_cast<T*>(m)) found.push_back(t);
  });
  return found;
}

class ActionWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    h.WriteEffects();
    h.Make();
    stage = h.RunScriptedStage("walk");
  }
  void TearDown() override { h.game.reset(); }

  CACTGame& G() { return *h.game; }

  // One tick of the game: input, the stage and the walk over every task.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) G().Move();
  }
  void Hold(uint8_t code, bool down = true) { h.input.Press(code, down); }

  // How often sound effect n has played so far.
  int Plays(int n) const { return h.Plays(n); }

  int Count(int kind) { return CountOfKind(kind); }
  template <class T>
  std::vector<T*> All() {
    return AllOf<T>();
  }

  static SKeyState NoKeys() {
    SKeyState keys;
    keys.Clear();
    return keys;
  }

  HeadlessGame h;
  CScriptedStage* stage = nullptr;
};

}  // namespace action_test
