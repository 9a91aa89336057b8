/*
 * Shows a logo on white, covers it with a fading plate and moves on to the title. Init creates
 * both sprites and resets the counter; Move then drives everything from that counter, one step per
 * call, and the decide key skips to the end.
 */
#include "story/stage_credit.h"

#include "game/act_game.h"
#include "game/color.h"
#include "game/screen.h"
#include "story/story_keys.h"
#include "ui/background.h"

namespace {

constexpr int kLogoTexture = 11;
constexpr int kFadeInFrames = 32;
constexpr int kFadeOutStart = 128;
constexpr int kFadeOutFrames = 64;
// The title follows once the counter has passed this, black for a while after the fade.
constexpr int kLastTick = 224;

}  // namespace

CStageCredit::CStageCredit() { Name = "クレジット"; }

void CStageCredit::Init() {
  g_game->ReleaseAllFontTex();
  g_game->ScreenColor = kOpaqueWhite;
  Logo = new CBackGround();
  if (Logo) {
    Logo->Texture = GameTexture(kLogoTexture);
    Logo->SetSize(256.0f, 256.0f);
    // Centred on the 640 x 480 screen.
    Logo->SetPos(192.0f, 112.0f);
    Logo->HitRect = SHitRect{0, 0, 256, 256};
  }
  Plate = new CScreen(1);
  Counter = 0;
  g_game->StopBGM();
}

bool CStageCredit::Move(const SKeyState& keys) {
  if (Plate) {
    if (Counter == 0) Plate->SetFade(kFadeInFrames, CScreen::kFadeOut);
    if (Counter == kFadeOutStart) {
      // The plate has already run one fade, so its counter is reset before the second.
      Plate->FadeCounter = 0;
      Plate->SetFade(kFadeOutFrames, CScreen::kFadeIn);
    }
  }
  ++Counter;
  // Counter is raised first, so the title comes on call 225, about 32 ticks after the second fade
  // ends.
  if (Pressed(keys, kButtonDecide) || Counter > kLastTick) {
    CACTGame* game = g_game;
    game->ScreenColor = kOpaqueBlack;
    game->SetStage(game->FirstTitle);
    game->StageRunning = 1;
    game->CurrentStage = game->FirstTitle;
    game->Start();
  }
  return true;
}
