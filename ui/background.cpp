/*
 * Sets up a screen sprite from a game texture and keeps it looping sideways. A comma-separated
 * record is split into numbers and handed to Setup, which the numeric constructor also uses; the
 * default constructor fills in the same fields itself. On each tick Update lets CMover do its work
 * first and then wraps the position.
 */
#include "ui/background.h"

#include <vector>

#include "engine/table.h"
#include "engine/texture.h"
#include "game/record_values.h"
#include "platform/log.h"

namespace {

constexpr int kDefaultTexture = 4;  // "BG1"
constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;

}  // namespace

CBackGround::CBackGround() {
  Texture = GameTexture(kDefaultTexture);
  // The size is the screen's, not the image's as in Setup.
  SetSize(kScreenWidth, kScreenHeight);
  SetPos(0.0f, 0.0f);
  HitRect = SHitRect{0, 0, 640, 480};
  Kind = kKindScreen;
  Scroll = 0;
  Layer = 0;
  Parallax = 1.0f;
}

CBackGround::CBackGround(std::string definition) {
  const std::vector<std::string> values = Split(definition, ",");
  // A short record is reported but still used: "0,0,2" gives layer 0 and texture 0.
  if (values.size() < 5)
    qm::LogLine("background \"" + definition + "\": " + std::to_string(values.size()) +
                " of its 5 values, the rest read as 0");
  Setup(record_values::IntAt(values, 0), record_values::IntAt(values, 1),
        record_values::FloatAt(values, 2), record_values::IntAt(values, 3),
        record_values::IntAt(values, 4));
}

CBackGround::CBackGround(int x, int y, float speed, int layer, int texture) {
  Setup(x, y, speed, layer, texture);
}

void CBackGround::Setup(int x, int y, float speed, int layer, int texture) {
  Texture = GameTexture(texture);
  if (!Texture)
    qm::LogLine("background: there is no texture " + std::to_string(texture) +
                "; it shows nothing");
  // With no texture the size and hit rectangle become 0 by 0.
  const float width = Texture ? static_cast<float>(Texture->GetImageWidth()) : 0.0f;
  const float height = Texture ? static_cast<float>(Texture->GetImageHeight()) : 0.0f;
  SetSize(width, height);
  SetPos(static_cast<float>(x), static_cast<float>(y));
  Parallax = speed;
  Layer = layer;
  HitRect = SHitRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  Kind = kKindScreen;
  Scroll = 0;
}

// Adding 1280 rather than assigning a position keeps the overshoot: a Pos.x of -643 becomes 637.
bool CBackGround::Update(const SKeyState& keys) {
  CMover::Update(keys);
  // A whole screen off to the left comes back two screens further right, so two
  // backgrounds 640 pixels apart take turns without a gap.
  if (DrawPos.x <= -kScreenWidth) Pos.x += 2.0f * kScreenWidth;
  return true;
}
