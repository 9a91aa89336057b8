// One whole frame on the OpenGL device (software rendering under the offscreen video
// driver), with glow, afterimage trail and one rippling background on, for a stage of
// 0, 500 and 1500 movers; and one tick of 1500 plain movers.
//
// Run with SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=8. Every frame is ended by reading
// the back buffer back, so the time includes the rasteriser's work; BM_ReadBack alone
// is that read.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics_device.h"
#include "engine/input.h"
#include "engine/task.h"
#include "engine/texture.h"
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

// A sheet whose texels the bench writes.
class CSheet : public CTexture {
 public:
  CSheet(qm::Device* device, int w, int h, uint32_t argb) : CTexture(device) {
    device->CreateTexture(w, h, 1, 0, qm::Format::A8R8G8B8, qm::Pool::Managed, &Texture);
    SurfaceWidth = ImageWidth = w;
    SurfaceHeight = ImageHeight = h;
    qm::LockedRect rect;
    if (Texture && Texture->LockRect(0, &rect, qm::kLockDiscard)) {
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(rect.bits) +
                                                static_cast<size_t>(y) * rect.pitch);
        for (int x = 0; x < w; ++x) row[x] = (x / 4 + y / 4) % 2 ? argb : 0x80FFFFFF;
      }
      Texture->UnlockRect(0);
    }
  }
};

// The game object headless: GL device when real, otherwise the fake one; fake
// audio, input and glyphs; a scratch folder.
class Rig {
 public:
  explicit Rig(bool gl) {
    char templ[] = "/tmp/qm-bench-XXXXXX";
    dir_ = std::string(mkdtemp(templ)) + "/";
    glyphs_.NoFont = true;
    qm::SetMessageBoxHandler([](qm::Window*, const std::string&, const std::string&,
                                qm::MessageBoxButtons) { return qm::MessageBoxResult::Ok; });
    CGameSetup setup;
    setup.exeDir = dir_;
    setup.clock = &clock_;
    setup.input = &input_;
    setup.audio = &audio_;
    setup.glyphs = &glyphs_;
    if (!gl) {
      setup.windows = &windows_;
      setup.graphics = &fakeGraphics_;
    }
    game = std::make_unique<CACTGame>(setup, dir_ + "report.txt");
    game->OnResetDevice();
    game->Stages.push_back(&stage_);
    game->CurrentStage = 0;
    game->StageRunning = 1;
    qm::Device* device = Device();
    if (device) {
      sprites = std::make_unique<CSheet>(device, 256, 256, 0xFFC08040);
      background = std::make_unique<CSheet>(device, 640, 480, 0xFF204060);
    }
  }
  ~Rig() {
    game->Tasks->DeleteAll();
    sprites.reset();
    background.reset();
    game->Stages.clear();
    game.reset();
    std::filesystem::remove_all(dir_);
  }
  qm::Device* Device() const { return game->Graphics ? game->Graphics->GetDevice() : nullptr; }

  // A stage's worth of movers: map chips and objects over the world, a tenth of them
  // glowing, a few screen sprites and glyphs, and a rippling background of the
  // screen's size, as the title and chapter-select screens have.
  void Populate(int movers) {
    game->Tasks->DeleteAll();
    CMover* back = new CMover();
    back->Texture = background.get();
    back->SetSize(640, 480);
    back->Kind = kKindScreen;
    back->Layer = 0;
    back->Wave = 1;
    for (int i = 0; i < movers; ++i) {
      CMover* m = new CMover();
      if (!m) break;
      m->Texture = sprites.get();
      m->SetSize(32, 32);
      m->SetUV(static_cast<float>(i % 8 * 32), static_cast<float>(i / 8 % 8 * 32));
      m->SetPos(static_cast<float>(i * 37 % 960), static_cast<float>(i * 53 % 960));
      bool screen = i % 10 == 9;
      m->Kind = screen ? (i % 20 == 19 ? kKindGlyph : kKindScreen) : kKindFloor;
      m->Layer = screen ? 5 + i % 3 : i % 4;
      m->Glow = i % 10 == 3;
      m->Additive = i % 10 == 3;
    }
    game->Trail = 1;
    game->GlowPass = 1;
    game->ViewCenter = {480, 400};
  }

  // Draw, then wait for the picture by reading it back.
  void Frame() {
    game->Draw();
    ReadBack();
  }
  void ReadBack() {
    int w = 0, h = 0;
    Device()->ReadSurfacePixels(game->BackBuffer, pixels_, w, h);
  }

  std::unique_ptr<CACTGame> game;
  std::unique_ptr<CSheet> sprites;
  std::unique_ptr<CSheet> background;

 private:
  std::string dir_;
  qm::FakeClock clock_;
  qm::FakeWindowSystem windows_;
  qm::FakeGraphicsSystem fakeGraphics_;
  qm::FakeAudio audio_;
  qm::FakeInput input_;
  qm::FakeGlyphs glyphs_;
  CStage stage_;
  std::vector<uint32_t> pixels_;
};

// CPU time of every thread of the process: the rasteriser's threads do most of a
// frame's work, which the main thread's time leaves out.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Rig& GlRig() {
  static Rig* rig = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return new Rig(true);
  }();
  return *rig;
}

void BM_Frame(benchmark::State& state) {
  Rig& rig = GlRig();
  if (!rig.Device()) {
    state.SkipWithError("no GL device");
    return;
  }
  rig.Populate(static_cast<int>(state.range(0)));
  for (int i = 0; i < 3; ++i) rig.Frame();
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) rig.Frame();
  state.counters["all_threads_cpu_ms"] =
      benchmark::Counter((ProcessCpuMs() - cpu0) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBack(benchmark::State& state) {
  Rig& rig = GlRig();
  if (!rig.Device()) {
    state.SkipWithError("no GL device");
    return;
  }
  rig.Frame();
  for (auto _ : state) rig.ReadBack();
}
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TickOf1500Movers(benchmark::State& state) {
  static Rig* rig = new Rig(false);
  CACTGame* previous = g_game;
  g_game = rig->game.get();
  rig->game->Tasks->DeleteAll();
  for (int i = 0; i < 1500; ++i) {
    CMover* m = new CMover();
    if (!m) break;
    m->SetPos(static_cast<float>(i), 0);
  }
  for (auto _ : state) rig->game->Move();
  state.SetItemsProcessed(state.iterations() * rig->game->Tasks->GetNumActiveTask());
  g_game = previous;
}
BENCHMARK(BM_TickOf1500Movers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
