// Cost of the render step on software GL: an empty frame, a frame of 500 textured
// quads, and a loop pass with no frame due.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "engine/game_app.h"
#include "engine/graphics_device.h"
#include "engine/texture.h"
#include "platform/png.h"

namespace {

class BenchGame : public CGame {
 public:
  BenchGame() : CGame("RenderBench", false, CGameSetup{}) {}
  int quads = 0;
  std::unique_ptr<CTexture> sprite;
  std::vector<SQuadCorner> positions;

  void Draw() override {
    Graphics->Clear(0xFF000000);
    // The index is not checked against the list, so quads must stay within the 500 positions that
    // Game() fills in.
    for (int i = 0; i < quads; ++i) {
      const SQuadCorner& p = positions[i];
      sprite->DrawRect(p.x, p.y, 32, 32, 0, 0, 1, 1, p.color);
    }
  }
};

BenchGame& Game() {
  // Built on the first call and shared by all the benchmarks here. It is never deleted, so no
  // destructor runs at exit.
  static BenchGame* game = [] {
    auto* g = new BenchGame();
    qm::Device* d = g->Graphics->GetDevice();
    if (d) {
      d->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
      d->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
      d->SetRenderState(qm::RenderState::DestBlend, qm::kBlendInvSrcAlpha);
    }
    qm::Image image;
    image.width = image.height = 32;
    // The alpha byte 0xC0 is 192 of 255, so the quads are translucent and use the blend set above.
    image.pixels.assign(32 * 32, 0xC0FF8040);
    std::vector<unsigned char> png;
    qm::EncodePng(image, png);
    ARCHIVE_ENTRY e;
    // The entry only points into png, so that vector must stay alive and unchanged while the
    // texture is built from it.
    e.size = static_cast<uint32_t>(png.size());
    e.data = png.data();
    g->sprite = std::make_unique<CTexture>(d, &e);
    // The fixed seed gives the same quads on every run. Corners stop at x 607 and y 447, which
    // keeps a 32 x 32 quad inside 640 x 480.
    std::mt19937 random(1);
    for (int i = 0; i < 500; ++i) {
      g->positions.push_back(
          SQuadCorner{static_cast<float>(random() % 608), static_cast<float>(random() % 448),
                      static_cast<uint32_t>(0xFF000000u | (random() & 0xFFFFFF)), 0, 0});
    }
    return g;
  }();
  return *game;
}

void BM_RenderEmptyFrame(benchmark::State& state) {
  BenchGame& game = Game();
  if (!game.Graphics->GetDevice()) {
    state.SkipWithError("no GL device");
    return;
  }
  // The game is shared, so each drawing benchmark sets its own count first.
  game.quads = 0;
  for (auto _ : state) game.Render();
}
BENCHMARK(BM_RenderEmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_Render500Quads(benchmark::State& state) {
  BenchGame& game = Game();
  if (!game.Graphics->GetDevice()) {
    state.SkipWithError("no GL device");
    return;
  }
  game.quads = 500;
  for (auto _ : state) game.Render();
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Render500Quads)->Unit(benchmark::kMicrosecond);

// One pass of the loop that finds no message and no frame due: the price of waiting.
void BM_LoopPassWithNothingDue(benchmark::State& state) {
  BenchGame& game = Game();
  // At 1e-9 ticks a second one tick spans 1e9 seconds, so none falls due during the run.
  game.TicksPerSecond = 1e-9;
  for (auto _ : state) {
    // Raised before every Run so that the loop ends instead of waiting for a tick.
    game.QuitRequest = 1;
    game.Run();
  }
  // Puts the shared game back for whichever benchmark runs next.
  game.TicksPerSecond = 60.0;
  game.QuitRequest = 0;
}
BENCHMARK(BM_LoopPassWithNothingDue)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before any benchmark calls Game(), which creates the device. The last argument 0 keeps a
  // value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "8", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
