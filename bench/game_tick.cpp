// One game tick headless: the stage's Move and the walk over a full pool of movers,
// and a stage change that clears the full pool and enters the stage again.
#include <benchmark/benchmark.h>

#include "bench/headless_game.h"
#include "engine/input.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "game/stage.h"

namespace {

class CBenchMover : public CMover {
 public:
  void Move(const SKeyState&) override { Pos.x += 1.0f; }
};

struct Headless : bench::HeadlessGame {
  Headless() {
    Make();
    RunBareStage();
  }
  void Fill() {
    while (new CBenchMover) {
    }
  }
};

void BM_TickFullPool(benchmark::State& state) {
  Headless h;
  h.Fill();
  for (auto _ : state) h.game->Move();
  state.SetItemsProcessed(state.iterations() * kTaskSlotCount);
}
BENCHMARK(BM_TickFullPool);

void BM_StageChangeFullPool(benchmark::State& state) {
  Headless h;
  for (auto _ : state) {
    state.PauseTiming();
    h.Fill();
    state.ResumeTiming();
    h.game->SetStage(0);
  }
  state.SetItemsProcessed(state.iterations() * kTaskSlotCount);
}
BENCHMARK(BM_StageChangeFullPool);

}  // namespace

BENCHMARK_MAIN();
