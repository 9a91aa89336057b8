// Event and conversation lines: an event stage record ("EventStagePZL<n>.bin", its
// last record) whose lines the stage's actor shows one after another, with their
// windows, pictures and choice menus, while the confirm button moves them on.
#include <cstdint>

#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("script/EventStagePZL0.bin", data, size);
  const Table table = fuzz::ReadTable("\\script\\EventStagePZL0.bin", true);
  const uint32_t seed = fuzz::InputSeed(data, size);
  const int count = game.FirstSelect - game.FirstEvent;
  const int n = count > 0 ? static_cast<int>(seed % static_cast<uint32_t>(count)) : 0;
  game.EventStagePZLTable[static_cast<size_t>(n)] = table.back();
  fuzz::PlayStage(game.FirstEvent + n, 120, seed);
  return 0;
}
