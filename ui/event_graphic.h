// CEventGraphic: a full-screen picture that fades in, under the conversation windows
// and texts: the illustration an event line brings, or a puzzle stage's frame.
#pragma once

#include <cstdint>
#include <string>

#include "engine/task.h"
#include "game/mover.h"

inline constexpr int kEventGraphicLayer = 6;

class CEventGraphic : public CMover {
 public:
  // From the picture part of an event line (after its first ";"): texture index and
  // fade-in. A line without one, or an index outside the texture list, has no texture.
  explicit CEventGraphic(const std::string& line);
  // texture below 0, or past the list: no texture.
  CEventGraphic(int texture, int frames);
  ~CEventGraphic() override = default;

  // The common settings of both constructors.
  void Init();
  // Alpha (255 / FadeFrames) * FadeTick while it is not above 255.
  bool Update(const SKeyState& keys) override;

  int32_t FadeFrames = 0;  // 0 or less: shown at once
  int32_t FadeTick = 0;

 private:
  void TakeTexture(int texture);
};
QM_TASK_FITS(CEventGraphic);
