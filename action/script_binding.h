// The script class "CScreen": each script instance holds a plate of its own, made in
// the game's task pool, with the one method "SetVel".
#pragma once

#include "game/screen.h"

// A plate that a script made. The plate may leave the task list without the script
// (it slides off, or a stage change clears every task); when it goes, the instances
// bound to it forget it, so a later call or release never reaches it.
class CScriptScreen final : public CScreen {
 public:
  ~CScriptScreen() override;

  // Defines the script class "CScreen" in the game's script VM, replacing an earlier
  // definition. No plate takes part.
  static void BindScript();
};
QM_TASK_FITS(CScriptScreen);
