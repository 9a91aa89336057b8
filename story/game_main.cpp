/*
 * Creates the global game object, starts it on stage 0 and runs its loop to the end.
 */
#include "story/game_main.h"

#include <vector>

#include "story/stage_list.h"

int RunGame(const CGameSetup& setup, const SStageFactory& factory, const std::string& reportPath) {
  g_game = new CACTGame(setup, reportPath);
  g_game->StageFactory = factory;
  g_game->CreateStages();
  g_game->SetStage(0);
  g_game->StageRunning = 1;
  g_game->CurrentStage = 0;
  g_game->Start();
  g_game->Run();
  // Tested after the loop, so a pointer already cleared is not deleted again.
  if (g_game) {
    delete g_game;
    g_game = nullptr;
  }
  return 0;
}

int RunQuillmere(int argc, char** argv) {
  CGameSetup setup;
  setup.args.assign(argv, argv + argc);
  return RunGame(setup, MakeStageFactory());
}
