// Stand-in for the conversation driver so the puzzle objects link and run; the
// conversation developer replaces this file with the real driver.
#include "engine/input.h"
#include "puzzle/player_pzl.h"

void CPlayerPZL::ShowEventLine(int n) { LineIndex = n + 1; }

bool CPlayerPZL::UpdateConversation(const SKeyState&) {
  if (TalkCooldown > 0) {
    --TalkCooldown;
    return true;
  }
  return false;
}
