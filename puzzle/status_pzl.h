// The puzzle stage's screen furniture: the status panel with its mode icon, the row
// of charge icons, and the banners that grow and fade in over a few ticks with the
// dark band behind them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/task.h"
#include "game/mover.h"
#include "game/vector2.h"

class CPlayerPZL;

// A picture that waits Delay ticks, then ramps its scale and alpha over Frames ticks
// and holds the last of them. It runs while the stage is paused.
class CSomeText : public CMover {
 public:
  CSomeText(int x, int y, float fromScaleX, float fromScaleY, float toScaleX, float toScaleY,
            int layer, int texture, int alphaFrom, int alphaTo, int frames, int delay);
  ~CSomeText() override;

  // Also restarts the ramp of a banner already on screen.
  void Setup(int x, int y, float fromScaleX, float fromScaleY, float toScaleX, float toScaleY,
             int layer, int texture, int alphaFrom, int alphaTo, int frames, int delay);
  bool Update(const SKeyState& keys) override;

  int32_t Frames = 0;
  int32_t Tick = 0;
  int32_t AlphaTo = 0;
  int32_t AlphaFrom = 0;
  int32_t Delay = 0;
  SVector2 ScaleTo;
  SVector2 ScaleFrom;

 protected:
  // The screen-kind fields of a ramp started over, which runs while the stage is paused.
  void StartRamp(float fromScaleX, float fromScaleY, float toScaleX, float toScaleY, int layer,
                 int alphaFrom, int alphaTo, int frames, int delay);
};
QM_TASK_FITS(CSomeText);

// The translucent band behind a banner: a dark 32 x 32 plate stretched by its ramp.
// The texture number is kept for the callers' sake and not drawn.
class CTextBack : public CSomeText {
 public:
  CTextBack(int x, int y, float fromScaleX, float fromScaleY, float toScaleX, float toScaleY,
            int layer, int texture, int alphaFrom, int alphaTo, int frames, int delay);
  ~CTextBack() override;

  void Setup(int x, int y, float fromScaleX, float fromScaleY, float toScaleX, float toScaleY,
             int layer, int texture, int alphaFrom, int alphaTo, int frames, int delay);
};
QM_TASK_FITS(CTextBack);

// One charge icon.
class CJem : public CMover {
 public:
  CJem(int x, int y);
  ~CJem() override;
};
QM_TASK_FITS(CJem);

// The charge label with one icon per break charge of the player, five to a row.
class CJemList : public CMover {
 public:
  CJemList(CPlayerPZL* player, int x, int y);
  // The icons are tasks of their own; the stage change removes them.
  ~CJemList() override;

  bool Update(const SKeyState& keys) override;

  CPlayerPZL* Player = nullptr;  // not owned
  std::vector<CJem*> Icons;
};
QM_TASK_FITS(CJemList);

// The status frame beside the play field, with the icon of the stage's character, or
// of the camera cursor while the cursor has the keys.
class CStatusPZL : public CMover {
 public:
  CStatusPZL(int x, int y, int mode);
  ~CStatusPZL() override;

  bool Update(const SKeyState& keys) override;

  CMover* Icon = nullptr;  // a task of its own
  int32_t Mode = 0;
};
QM_TASK_FITS(CStatusPZL);
