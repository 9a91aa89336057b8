// The links from the application frame to modules built elsewhere. Each is one call
// to wire in: the input object (engine/input.h) and the settings reader
// (platform/profile.h).
#include "engine/game_app.h"

CInput* CGameCreateInput(CGame&) {
  // To wire: return new CInput(...) initialised for game.Window, the failure ignored.
  return nullptr;
}

void CGameDeleteInput(CInput* input) {
  // To wire: delete input;
  (void)input;
}

bool CGameReadConfigInt(const std::string&, const char*, const char*, int32_t&) {
  // To wire: the 4-byte private-profile struct read of platform/profile.h.
  return false;
}
