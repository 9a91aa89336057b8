// Enemy records ("Enemy.bin") with their action lines: one enemy of each record put
// on the screen of a running action stage, which plays on while they move and fire.
#include <cstdint>

#include "action/enemy.h"
#include "action/player.h"
#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("script/Enemy.bin", data, size);
  game.EnemyTable = fuzz::ReadTable("\\script\\Enemy.bin", false);
  if (CPlayer* player = fuzz::EnterActionStage()) {
    int x = 200;
    for (size_t i = 0; i < game.EnemyTable.size() && i < 16; ++i, x += 24)
      new CEnemy(game.EnemyTable[i], x, 160 + static_cast<int>(i % 4) * 48, &player->Camera);
  }
  fuzz::PlayTicks(120, fuzz::InputSeed(data, size));
  fuzz::Finish();
  return 0;
}
