// CLight: the glow over a warp pad. It has no behaviour; breaking its pad hides it.
#pragma once

#include "engine/task.h"
#include "game/mover.h"

class CLight : public CMover {
 public:
  // Over the pad at pixel (x, y).
  CLight(int x, int y);
  ~CLight() override;
};
QM_TASK_FITS(CLight);
