// CScreen: a black plate over the whole screen that fades its alpha over a number of
// ticks, and may change the stage when its fade has run out.
#pragma once

#include <cstdint>

#include "engine/task.h"
#include "game/mover.h"

class CScreen : public CMover {
 public:
  // Mover defaults and no texture: nothing to draw (the script binding makes these).
  CScreen();
  // The opaque black plate on layer, not fading.
  explicit CScreen(int layer);

  // Leaves FadeCounter as it is; a caller starting afresh on a used plate zeroes it.
  void SetFade(int frames, int direction);
  // SetFade, then the stage becomes target once the fade has run out.
  void SetSwitch(int frames, int direction, int target);
  using CMover::SetVel;
  // The script-visible form: horizontal speed only.
  void SetVel(int v);

  bool Update(const SKeyState& keys) override;

  static constexpr int kFadeOut = 0;  // opaque to clear
  static constexpr int kFadeIn = 1;   // clear to opaque

  int32_t FadeFrames = 0;
  int32_t FadeCounter = 0;
  int32_t FadeDir = 0;
  uint8_t SwitchOnEnd = 0;
  int32_t SwitchTarget = 0;
};
QM_TASK_FITS(CScreen);

// The stage change at the end of a plate's fade: ChangeStage, then key-log playback
// and recording stop, so a recording the new stage has just started stops too.
void SwitchStageAndStopKeyLog(int target);
