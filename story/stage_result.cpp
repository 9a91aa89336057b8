/*
 * Shows a picture at half brightness, adds a message after a while and waits for key 4 before
 * going on to the first credit stage. One counter times both halves: Init zeroes it, Move steps it
 * each tick, and it starts again from 0 when leaving begins.
 */
#include "story/stage_result.h"

#include "game/act_game.h"
#include "game/color.h"
#include "game/screen.h"
#include "story/story_keys.h"
#include "ui/background.h"
#include "ui/text.h"

namespace {

constexpr int kPictureTexture = 6;
constexpr int kFadeInFrames = 32;
constexpr int kMessageTick = 64;
// Key 4 is taken from here on, held or pressed anew.
constexpr int kFirstLeaveTick = 192;
constexpr int kFadeOutFrames = 64;

}  // namespace

CStageResult::CStageResult() { Name = "リザルト"; }

void CStageResult::Init() {
  g_game->ReleaseAllFontTex();
  Background = new CBackGround();
  if (Background) {
    Background->Texture = GameTexture(kPictureTexture);
    Background->SetSize(640.0f, 480.0f);
    Background->SetPos(0.0f, 0.0f);
    Background->HitRect = SHitRect{0, 0, 640, 480};
    // The picture at half brightness under the message.
    Background->SetColor(SColor(0xFF808080));
  }
  Plate = new CScreen(9);
  Message = nullptr;
  Counter = 0;
  Leaving = 0;
}

bool CStageResult::Move(const SKeyState& keys) {
  CACTGame* game = g_game;
  // The plate fading out is what fades the picture in. Counter is tested before its increment, so
  // this holds on the first tick only.
  if (!Leaving && Counter == 0 && Plate) Plate->SetFade(kFadeInFrames, CScreen::kFadeOut);
  ++Counter;
  if (!Leaving) {
    if (Counter == kMessageTick) {
      game->PlaySE(game->SE6);
      Message = new CText(0, 144, 32, "クリアおめでとうございます！@nお疲れ様でした！", 1, 6, 2);
      if (Message) Message->CenterLines(0);
    }
    // By tick 192 the message, shown at 64, has stood for 128 ticks.
    if (PressedOrHeld(keys, kButtonDecide) && Counter >= kFirstLeaveTick) {
      game->PlaySE(game->SE6);
      Leaving = 1;
      if (Plate) {
        Plate->FadeCounter = 0;
        Plate->SetFade(kFadeOutFrames, CScreen::kFadeIn);
      }
      Counter = 0;
      game->StopBGM();
    }
  }
  if (Leaving && Counter >= kFadeOutFrames) {
    game->SetStage(game->FirstCredit);
    game->StageRunning = 1;
    game->CurrentStage = game->FirstCredit;
    game->Start();
  }
  return true;
}
