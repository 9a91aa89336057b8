// One game tick headless: the stage's Move and the walk over a full pool of movers,
// and a stage change that clears the full pool and enters the stage again.
#include <benchmark/benchmark.h>

#include <sstream>

#include "engine/input.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "game/stage.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/fake_gfx.h"
#include "platform/fake_window.h"
#include "platform/glyph.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/message_box.h"

namespace {

class CBenchMover : public CMover {
 public:
  void Move(const SKeyState&) override { Pos.x += 1.0f; }
};

struct Headless {
  Headless() {
    qm::UseFakeAudio(&audio);
    qm::UseFakeInput(&input);
    qm::UseFakeGlyphs(&glyphs);
    glyphs.NoFont = true;
    qm::SetLogStream(&sink);
    CGameSetup setup;
    setup.exeDir = "/nonexistent-quillmere-bench/";
    setup.windows = &windows;
    setup.clock = &clock;
    setup.graphics = &graphics;
    game = new CACTGame(setup, "/dev/null");
    game->Stages.push_back(new CStage());
    game->SetStage(0);
    game->StageRunning = 1;
  }
  ~Headless() {
    delete game;
    qm::SetLogStream(nullptr);
    qm::UseFakeGlyphs(nullptr);
    qm::UseFakeInput(nullptr);
    qm::UseFakeAudio(nullptr);
  }
  void Fill() {
    while (new CBenchMover) {
    }
  }
  std::ostringstream sink;
  qm::ScopedMessageBoxHandler boxes{[](qm::Window*, const std::string&, const std::string&,
                                       qm::MessageBoxButtons) { return qm::MessageBoxResult::Ok; }};
  qm::FakeWindowSystem windows;
  qm::FakeClock clock;
  qm::FakeGraphicsSystem graphics;
  qm::FakeAudio audio;
  qm::FakeInput input;
  qm::FakeGlyphs glyphs;
  CACTGame* game;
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
