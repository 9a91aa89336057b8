// The puzzle stage record ("StagePZL<n>.bin", its last record), loaded by the stage's
// Init as the game enters it, then played.
#include <cstdint>

#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("script/StagePZL0.bin", data, size);
  const Table table = fuzz::ReadTable("\\script\\StagePZL0.bin", true);
  const uint32_t seed = fuzz::InputSeed(data, size);
  const int stage = fuzz::PuzzleStage(seed);
  game.StagePZLTable[static_cast<size_t>(stage - game.FirstPlay)] = table.back();
  fuzz::PlayStage(stage, 60, seed);
  return 0;
}
