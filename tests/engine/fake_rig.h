// A game frame on fake backends: window system, clock and device without pixels.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/game_app.h"
#include "engine/graphics_device.h"
#include "platform/clock.h"
#include "platform/fake_gfx.h"
#include "platform/fake_window.h"

struct FakeRig {
  qm::FakeWindowSystem windows;
  qm::FakeClock clock;
  qm::FakeGraphicsSystem graphics;

  // The setup holds pointers to the rig's members, so the rig must stay in place and outlive any
  // game made from it.
  CGameSetup Setup(std::vector<std::string> args = {"quillmere"}) {
    CGameSetup s;
    s.exeDir = "/nonexistent-game-folder/";
    s.args = std::move(args);
    s.windows = &windows;
    s.clock = &clock;
    s.graphics = &graphics;
    return s;
  }
};

// A game whose hooks count their calls and run test code.
class ProbeGame : public CGame {
 public:
  explicit ProbeGame(const CGameSetup& setup) : CGame("ProbeGame", false, setup) {}
  int moves = 0, draws = 0, lost = 0, resets = 0;
  std::function<void(ProbeGame&)> onMove, onDraw, onLost, onReset;

  void Move() override {
    // The counter goes up before the hook runs, so a hook sees 1 on the first call. An unset hook
    // is skipped because calling an empty std::function throws.
    ++moves;
    if (onMove) onMove(*this);
  }
  void Draw() override {
    ++draws;
    if (onDraw) onDraw(*this);
  }
  void OnLostDevice() override {
    ++lost;
    if (onLost) onLost(*this);
  }
  void OnResetDevice() override {
    ++resets;
    if (onReset) onReset(*this);
  }
  // The cast is unchecked and is valid only for a window made by FakeWindowSystem.
  qm::FakeWindow* Fake() const { return static_cast<qm::FakeWindow*>(Window); }
};
