// The action stage record ("Stage.bin", record 0), loaded by the action stage's Init
// and played.
#include <cstdint>

#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("script/Stage.bin", data, size);
  game.StageTable = fuzz::ReadTable("\\script\\Stage.bin", false);
  fuzz::PlayStage(fuzz::ActionStage(), 90, fuzz::InputSeed(data, size));
  return 0;
}
