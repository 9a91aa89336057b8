// The action stage's screen furniture: the status panel with its life bar, energy bar
// and clock hand, the enemy life panel, the afterimage sprites of the trails, and the
// 8 x 8 glyph labels and two-digit counters. All draw from texture 1.
#pragma once

#include <cstdint>

#include "engine/task.h"
#include "game/mover.h"

class CPlayer;

// A bar that scales about one end: the left one, or the right one when anchored right.
class CBar : public CMover {
 public:
  CBar();
  bool Update(const SKeyState& keys) override;

  float FullScale = 1.0f;
  uint8_t AnchoredRight = 0;
};
QM_TASK_FITS(CBar);

class CHand : public CMover {
 public:
  CHand();
};
QM_TASK_FITS(CHand);

// Shows its player's hit points and energy. The parts are tasks of their own; the
// panel points to them and does not own them.
class CStatus : public CMover {
 public:
  explicit CStatus(CPlayer* target);
  bool Update(const SKeyState& keys) override;

  CBar* FrameBar = nullptr;
  CBar* LifeBar = nullptr;
  CBar* EnergyBar = nullptr;
  CHand* Needle = nullptr;
  CHand* Dial = nullptr;
  CPlayer* Target = nullptr;
};
QM_TASK_FITS(CStatus);

// Shows one mover's hit points, mirrored on the right of the screen.
class CStatusE : public CMover {
 public:
  explicit CStatusE(CMover* target);
  bool Update(const SKeyState& keys) override;

  CBar* FrameBar = nullptr;
  CBar* LifeBar = nullptr;
  CMover* Target = nullptr;  // null shows nothing new
};
QM_TASK_FITS(CStatusE);

// One sprite of an afterimage trail; the trail gives it texture and pose. Later
// sprites are fainter and darker.
class CShadow : public CMover {
 public:
  CShadow(int index, int kind);
};
QM_TASK_FITS(CShadow);

// A text of 8 x 8 glyph cells. The text is not copied: it must outlive the label.
class COrgText : public CMover {
 public:
  COrgText(int x, int y, int glyphWidth, int glyphHeight, int layer, const char* text);
  void Draw() override;

  uint8_t ShadowFlag = 0;  // a dark copy of each glyph, offset by (2, 2), first
  const char* Text = nullptr;
};
QM_TASK_FITS(COrgText);

// The last two decimal digits of a value.
class COrgScore : public CMover {
 public:
  COrgScore(int x, int y, int glyphWidth, int glyphHeight, int layer);
  void SplitDigits(int value);
  void Draw() override;

  uint8_t ShadowFlag = 0;
  int32_t Units = 0;
  int32_t Tens = 0;
};
QM_TASK_FITS(COrgScore);

// Draws one glyph cell (u, v) of m's sheet at m's draw position moved by the pen, as
// m's own sprite would be drawn, after its shadow when m has one.
void DrawGlyphCell(CMover& m, float penX, float penY, float u, float v, bool shadow);
