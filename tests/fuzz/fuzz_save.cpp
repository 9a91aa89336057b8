// The save file: read as the title screen reads it, then played from the title into
// whatever it offers (continue or resume lead to a chapter select, which reads the
// progress record).
#include <cstdint>

#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("data/SaveData.dat", data, size);
  if (game.LoadSaveData()) {
    for (int c = -1; c <= kChapterCount; ++c) CACTGame::IsChapterCleared(c, game.Progress);
    game.HasClearedStages();
  }
  fuzz::Idle();
  fuzz::PlayStage(game.FirstTitle, 300, fuzz::InputSeed(data, size));
  return 0;
}
