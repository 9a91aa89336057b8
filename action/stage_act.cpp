// The action stage's own operations. (Filled in below.)
#include "engine/input.h"
#include "game/act_game.h"
#include "game/stage.h"
#include "platform/log.h"

void CStageACT::Init() { BeginVisit(); }
bool CStageACT::Move(const SKeyState& /*keys*/) { return true; }
void CStageACT::Draw() {}
void CStageACT::Load(std::vector<std::string> /*lines*/) {}
bool CStageACT::Play(const SKeyState& /*keys*/) { return false; }
bool CACTGame::SaveReplay() { return Input && Input->SaveReplay(ExeDir); }
