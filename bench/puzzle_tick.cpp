// One tick of a full-size puzzle stage headless: a 15 x 15 map of chips with blocks,
// arrows and pads, the player walking back and forth. Every block walks the task list
// twice a tick and the player walks it once per layer, so this is the stage's cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/headless_game.h"
#include "engine/input.h"
#include "engine/table.h"
#include "game/act_game.h"
#include "game/event.h"
#include "game/map_data.h"
#include "game/map_layer.h"
#include "game/stage.h"
#include "puzzle/goal.h"
#include "puzzle/map_chip.h"
#include "puzzle/player_pzl.h"

namespace {

TableRecord Item(const std::string& name, int kind, int dir, int texture, const std::string& size) {
  return {"#0",
          name,
          "0",
          "0",
          "0",
          "0",
          size,
          "0,0,32,32",
          "16",
          std::to_string(texture),
          "24",
          std::to_string(kind),
          std::to_string(dir)};
}

struct PuzzleBench : bench::HeadlessGame {
  PuzzleBench() {
    Make();
    RunBareStage();
    game->ItemTable = {Item("Block", 19, 0, 13, "32,32"), Item("Arrow", 15, 4, 13, "32,32"),
                       Item("Warp", 16, 0, 0, "32,48")};
    std::vector<std::string> map = {"#0", "Puzzle", "13", "16,1", "0,0,0,0,0,1,2"};
    mapData = std::make_unique<CMapData>(map);
    Build();
  }
  // The map chips point into the layers and lists below.
  ~PuzzleBench() { DeleteGame(); }
  void Build() {
    constexpr int n = 15;
    chips.SetSize(n, n);
    objects.SetSize(n, n);
    placements.push_back(std::make_unique<CEvent>("p,0,0,0,3,3,255,255,255"));
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const bool border = x == 0 || y == 0 || x == n - 1 || y == n - 1;
        chips.SetCell(x, y, border ? 6 : 2);
        if (border || y == 7) continue;
        if ((x + y) % 4 == 0) objects.SetCell(x, y, {2, 0, 0});
        if ((x * 7 + y) % 11 == 0) objects.SetCell(x, y, {2, 1, 0});
        if ((x * 3 + y * 5) % 23 == 0) objects.SetCell(x, y, {2, 2, 0});
      }
    }
    std::vector<std::string> record = {"#0", "Hero", "3", "32,48", "0", "0,16,32,48",
                                       "4",  "x",    "0", "x",     "0"};
    player = new CPlayerPZL(record);
    player->SetPos(32.0f, 7 * 32.0f - 16.0f);
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y)
        new CMapChipPZL(mapData.get(), &chips, &objects, &enemies, &placements, x, y,
                        &player->ScrollOffset, n, n);
    new CGoal(13 * 32, 13 * 32);
  }

  std::unique_ptr<CMapData> mapData;
  CMapLayer chips;
  CMapLayer objects;
  std::vector<std::unique_ptr<CEvent>> enemies;
  std::vector<std::unique_ptr<CEvent>> placements;
  CPlayerPZL* player = nullptr;
};

void BM_PuzzleStageTick(benchmark::State& state) {
  PuzzleBench b;
  int tick = 0;
  for (auto _ : state) {
    // Walk the open row right and back, a dozen tiles each way.
    const bool right = (tick++ / 400) % 2 == 0;
    b.input.Press(qm::SC_RIGHT, right);
    b.input.Press(qm::SC_LEFT, !right);
    b.game->Move();
  }
  state.counters["tasks"] = b.game->Tasks->GetNumActiveTask();
}
BENCHMARK(BM_PuzzleStageTick);

}  // namespace

BENCHMARK_MAIN();
