// CBackGround: a screen sprite showing one whole game texture behind (or, by its
// layer, over) the play field. The action stage scrolls it by its parallax divisor;
// in the puzzle game it stands still.
#pragma once

#include <string>

#include "engine/task.h"
#include "game/mover.h"

class CBackGround : public CMover {
 public:
  // The full-screen "BG1" at the top-left on layer 0; the screen that makes it then
  // gives it a texture of its own.
  CBackGround();
  // "x,y,speed,layer,texture", as the stage records write it.
  explicit CBackGround(std::string definition);
  CBackGround(int x, int y, float speed, int layer, int texture);

  bool Update(const SKeyState& keys) override;

 private:
  void Setup(int x, int y, float speed, int layer, int texture);
};
QM_TASK_FITS(CBackGround);
