/*
 * Sets up a 640 by 480 picture and raises its alpha on each Update. Both constructors run Init
 * before anything else, so a rejected event line still leaves the common settings in place, with
 * no texture and a fade length of 0. The fade-in starts from alpha 0 on the first Update.
 */
#include "ui/event_graphic.h"

#include <climits>
#include <vector>

#include "engine/table.h"
#include "game/act_game.h"
#include "game/record_values.h"
#include "platform/log.h"

CEventGraphic::CEventGraphic(const std::string& line) {
  Init();
  const std::vector<std::string> pieces = Split(line, ";");
  if (pieces.size() < 2) {
    qm::LogLine("conversation: an event line without its picture part: " + line);
    return;
  }
  const std::vector<std::string> values = Split(pieces[1], ",");
  if (values.empty()) {
    qm::LogLine("conversation: an event line whose picture part is empty: " + line);
    return;
  }
  TakeTexture(record_values::IntAt(values, 0));
  FadeFrames = record_values::IntAt(values, 1);
}

CEventGraphic::CEventGraphic(int texture, int frames) {
  Init();
  TakeTexture(texture);
  FadeFrames = frames;
}

void CEventGraphic::Init() {
  Texture = nullptr;
  SetPos(0.0f, 0.0f);
  SetVel(0.0f, 0.0f);
  SetAcc(0.0f, 0.0f);
  SetSize(640.0f, 480.0f);
  HitRect = SHitRect{0, 0, 0, 0};
  Kind = kKindScreen;
  SetColor(SColor(kOpaqueWhite));
  SetUV(0.0f, 0.0f);
  Layer = kEventGraphicLayer;
  FadeTick = 0;
}

void CEventGraphic::TakeTexture(int texture) {
  // A negative index asks for no picture and is not logged.
  if (texture < 0) return;
  Texture = GameTexture(texture);
  if (!Texture) qm::LogLine("picture: there is no texture " + std::to_string(texture));
}

bool CEventGraphic::Update(const SKeyState& /*keys*/) {
  if (FadeFrames > 0) {
    // Whole-number division: 60 frames give steps of 4, so tick 63 sets 252, tick 64 would give
    // 256 and is skipped, and the alpha stays at 252.
    const int64_t a = static_cast<int64_t>(255 / FadeFrames) * FadeTick;
    if (a >= 0 && a <= 255) SetAlpha(static_cast<int>(a));
  }
  // Held where it stands once the picture can no longer change.
  if (FadeTick < INT32_MAX) ++FadeTick;
  return true;
}
