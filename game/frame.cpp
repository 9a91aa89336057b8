// Placeholders for the frame pipeline so that the game links; the frame pipeline
// replaces this file whole.
#include "game/act_game.h"

void CACTGame::Draw() {}

void CACTGame::Start() { ResetTimeScale(); }

void CACTGame::OnLostDevice() {}

void CACTGame::OnResetDevice() {}

bool CACTGame::SetRenderTarget(qm::Texture*, qm::Surface*) { return false; }

void CACTGame::RestoreRenderTarget() {}

bool CACTGame::DrawTextureRect(qm::Texture*, float, float, float, float, float, float, float, float,
                               uint32_t) {
  return false;
}

bool CACTGame::DrawTextureQuad(qm::Texture*, float, float, float, float, float, float, float, float,
                               float, float, float, float, uint32_t) {
  return false;
}

bool CACTGame::DrawQuadVB(float, float, float, float, float, float, float, float, float, float,
                          float, float, uint32_t) {
  return false;
}

int CACTGame::RandomMod(int, int) { return 0; }

void CACTGame::ResetTimeScale() { TimeScale = 1.0f; }
