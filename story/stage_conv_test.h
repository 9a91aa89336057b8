// CStageConvTest: a development screen for trying the timing of conversation lines.
// Key 5 shows a test line, keys 1 and 2 change its glyph fade-in, keys 3 and 0 its
// reveal interval, key 7 (or key 4 on a finished line) clears it, key 8 leaves to
// the logo screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/stage.h"

class CChat;

class CStageConvTest : public CStage {
 public:
  CStageConvTest();

  void Init() override;
  // Always true.
  bool Move(const SKeyState& keys) override;
  void Draw() override;
  // The four debug lines Draw writes: the two timings and the pool's free and used slots.
  std::array<std::string, 4> DebugLines() const;

  CChat* Line = nullptr;  // a task; null when none is shown
  // Set only here and by the keys, so they keep their values from visit to visit.
  int32_t mTime = 10;
  int32_t mInterval = 5;

 private:
  void ClearScreen();
};
