// Item records ("Item.bin"): the table the puzzle stages make their items, blocks,
// pads, switches, arrows and holes from, played in a puzzle stage; and one action item
// of each record in a running action stage.
#include <cstdint>

#include "action/player.h"
#include "game/act_game.h"
#include "puzzle/item.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("script/Item.bin", data, size);
  game.ItemTable = fuzz::ReadTable("\\script\\Item.bin", false);
  const uint32_t seed = fuzz::InputSeed(data, size);
  fuzz::PlayStage(fuzz::PuzzleStage(seed), 90, seed);

  game.ItemTable = fuzz::ReadTable("\\script\\Item.bin", false);
  if (CPlayer* player = fuzz::EnterActionStage()) {
    int x = 160;
    for (size_t i = 0; i < game.ItemTable.size() && i < 16; ++i, x += 24)
      new CItem(game.ItemTable[i], x, 300, &player->Camera);
  }
  fuzz::PlayTicks(60, seed);
  fuzz::Finish();
  return 0;
}
