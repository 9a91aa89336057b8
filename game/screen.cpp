#include "game/screen.h"

#include <algorithm>

#include "game/act_game.h"

namespace {

constexpr int kPlateTexture = 1;

}  // namespace

CScreen::CScreen() = default;

CScreen::CScreen(int layer) {
  Texture = GameTexture(kPlateTexture);
  SetUV(0.0f, 64.0f);
  SetSize(32.0f, 32.0f);
  // Scaled about the cell's centre, the 32-pixel cell covers 1280 x 960.
  Scale = SVector2{40.0f, 30.0f};
  SetPos(0.0f, 0.0f);
  SetColor(SColor(kOpaqueBlack));
  HitRect = SHitRect{0, 0, 32, 32};
  Kind = kKindScreen;
  Scroll = 0;
  SetVel(0.0f, 0.0f);
  Layer = layer;
}

void CScreen::SetFade(int frames, int direction) {
  FadeFrames = frames;
  FadeDir = direction;
}

void CScreen::SetSwitch(int frames, int direction, int target) {
  SetFade(frames, direction);
  SwitchOnEnd = 1;
  SwitchTarget = target;
}

void CScreen::SetVel(int v) { Vel.x = static_cast<float>(v); }

void SwitchStageAndStopKeyLog(int target) {
  CACTGame* game = g_game;
  game->ChangeStage(target);
  game->StopReplay();
  game->StopInputRecording();
}

bool CScreen::Update(const SKeyState& /*keys*/) {
  if (FadeFrames > 0) {
    if (FadeCounter < INT32_MAX) ++FadeCounter;
    int64_t step = 255 / FadeFrames;
    int64_t alpha = 0;
    if (FadeDir == kFadeOut) alpha = 255 - step * FadeCounter;
    if (FadeDir == kFadeIn) alpha = step * FadeCounter;
    SetAlpha(static_cast<int>(std::clamp<int64_t>(alpha, 0, 255)));
    if (SwitchOnEnd && FadeCounter > FadeFrames) {
      // The stage change destroys every task, this plate among them: nothing of it may
      // be touched from here on.
      SwitchStageAndStopKeyLog(SwitchTarget);
      return true;
    }
  }
  DrawPos.x += Vel.x;
  DrawPos.y += Vel.y;
  return DrawPos.x > -640.0f;
}
