// The game executable. Until the game object lands this runs the bare application
// frame: its window, device and main loop, closed by Escape or the close button.
#include <string>
#include <vector>

#include "engine/game_app.h"

int main(int argc, char** argv) {
  CGameSetup setup;
  setup.args.assign(argv, argv + argc);
  auto* game = new CGame("Quillmere", false, setup);
  game->ConfirmQuit = 0;
  game->CatchUp = 0;
  game->TicksPerSecond = 60.0;
  game->PauseWhenInactive = 1;
  game->Start();
  game->Run();
  delete game;
  return 0;
}
