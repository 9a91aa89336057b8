// Entering a full-size puzzle stage headless: the stage switch clears the pool, reads
// the 15 x 15 record, and builds the player, the cursor, the furniture, 225 map chips
// with their items, the goal and the banners. A retry pays this once per fade. (The
// render-target clears of a full stage change are the frame's, not the stage's, and
// are left out.)
#include <benchmark/benchmark.h>

#include <string>

#include "bench/headless_game.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/map_data.h"
#include "game/stage.h"
#include "puzzle/stage_pzl.h"

namespace {

constexpr int kSide = 15;

TableRecord FullStage() {
  TableRecord record = {"#0", "0", "bench", "15,15", "0,0", "0", "1,1", "13,13", "5", "0,0,1,0,4"};
  std::string objects;
  for (int y = 0; y < kSide; ++y) {
    std::string row;
    for (int x = 0; x < kSide; ++x) {
      const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
      row += (x ? "," : "") + std::string(edge ? "6" : (x + y) % 7 == 0 ? "5" : "2");
      if (!edge && (x * 3 + y) % 5 == 0) {
        objects += (objects.empty() ? "" : "/") + std::to_string(x) + "," + std::to_string(y) +
                   ",2," + std::to_string((x + y) % 3) + ",0";
      }
    }
    record.push_back(row);
  }
  record.push_back(objects);
  record.push_back("p,0,0,0,1,1,255,255,255");
  return record;
}

struct Headless : bench::HeadlessGame {
  Headless() {
    Make();
    // The tables the stage start reads, without files.
    for (int row = 0; row < 3; ++row)
      game->PlayerTable.push_back(
          {"#0", "hero", "3", "32,48", "0", "0,16,32,48", "5", "0", "0", "0", "0"});
    game->ItemTable = {
        {"#0", "block", "0", "0", "0", "0", "32,32", "0,0,32,32", "5", "13", "24", "19", "0"},
        {"#1", "charge", "0", "1", "0", "0", "32,48", "0,16,32,48", "5", "0", "64", "8", "0"},
        {"#2", "hole", "0", "0", "0", "0", "32,32", "0,0,32,32", "5", "13", "26", "20", "0"}};
    TableRecord map = {"#0", "puzzle", "13", "16,4"};
    for (int r = 0; r < 4; ++r) map.push_back("0,0,0,0,0,1,2,0,0,0,0,0,0,0,0,0");
    game->MapDefs.push_back(new CMapData(map));
    game->StagePZLTable = {FullStage()};
    game->Stages.push_back(new CStagePZL(0));
    game->FirstPlay = 0;
  }
};

void BM_EnterFullStage(benchmark::State& state) {
  Headless h;
  for (auto _ : state) h.game->SetStage(0);
  state.counters["tasks"] = h.game->Tasks->GetNumActiveTask();
}
BENCHMARK(BM_EnterFullStage);

}  // namespace

BENCHMARK_MAIN();
