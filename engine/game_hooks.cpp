// The application frame's links to the input and the settings file, kept apart from
// the loop so that each can be replaced in tests.
#include "engine/game_app.h"
#include "engine/input.h"
#include "platform/input.h"
#include "platform/profile.h"
#include "platform/window.h"

CInput* CGameCreateInput(CGame& game) {
  if (qm::Window* window = game.Window) {
    qm::SetForegroundQuery([window] { return window->IsForeground(); });
  }
  auto* input = new CInput(game.FakeInputDevices());
  input->Init(game.Window);  // a missing device is no error: its keys read as up
  return input;
}

void CGameDeleteInput(CInput* input) {
  delete input;
  qm::SetForegroundQuery(nullptr);
}

bool CGameReadConfigInt(const std::string& path, const char* section, const char* key,
                        int32_t& value) {
  return qm::ReadProfileInt(path, section, key, value);
}
