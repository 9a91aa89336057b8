// Player records ("Player.bin"): the table both modes read, the puzzle player taking
// the row of its stage's mode and the action player the row the action stage names;
// both stages are played.
#include <cstdint>

#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("script/Player.bin", data, size);
  game.PlayerTable = fuzz::ReadTable("\\script\\Player.bin", false);
  const uint32_t seed = fuzz::InputSeed(data, size);
  fuzz::PlayStage(fuzz::PuzzleStage(seed), 40, seed);
  game.PlayerTable = fuzz::ReadTable("\\script\\Player.bin", false);
  fuzz::PlayStage(fuzz::ActionStage(), 40, seed);
  return 0;
}
