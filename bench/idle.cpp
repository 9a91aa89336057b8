// What the game costs a machine while the player only looks: the real game in its own
// main loop (SDL window under the offscreen video driver, the OpenGL device over
// Mesa, the real clock, input and audio under the dummy driver) held at the title for
// a few seconds. It reports the main thread's CPU time over the wall time (cores)
// and the frames presented a second; the loop should leave the core alone between
// ticks and still present 60 frames a second.
//   bench_idle [--benchmark_...]; QM_IDLE_SECONDS sets the measured time (5).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <sstream>
#include <string>

#include "game/act_game.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "story/stage_list.h"

#ifndef QM_GAME_DIR
#error "the build passes the demo game folder as QM_GAME_DIR"
#endif

namespace {

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The game as the entry point runs it, counting its frames and ending its own loop
// once the measured time is over.
class CIdleGame : public CACTGame {
 public:
  CIdleGame(const CGameSetup& setup, double warmUp, double measured)
      : CACTGame(setup, "/dev/null"), warmUp_(warmUp), measured_(measured) {}

  void Move() override {
    CACTGame::Move();
    const double now = Seconds(CLOCK_MONOTONIC);
    if (start_ == 0) start_ = now;
    if (wallStart_ == 0 && now - start_ >= warmUp_) {
      wallStart_ = now;
      cpuStart_ = Seconds(CLOCK_THREAD_CPUTIME_ID);
      framesStart_ = frames_;
    }
    if (wallStart_ > 0 && now - wallStart_ >= measured_) {
      wall = now - wallStart_;
      cpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart_;
      frames = frames_ - framesStart_;
      QuitRequest = 1;
    }
  }
  void Draw() override {
    CACTGame::Draw();
    ++frames_;
  }

  double wall = 0, cpu = 0;
  long frames = 0;

 private:
  double warmUp_, measured_;
  double start_ = 0, wallStart_ = 0, cpuStart_ = 0;
  long frames_ = 0, framesStart_ = 0;
};

void BM_TitleIdle(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const char* env = getenv("QM_IDLE_SECONDS");
  const double measured = env && atof(env) > 0 ? atof(env) : 5.0;
  std::ostringstream log;
  qm::SetLogStream(&log);
  qm::ScopedMessageBoxHandler boxes{[](qm::Window*, const std::string&, const std::string&,
                                       qm::MessageBoxButtons) { return qm::MessageBoxResult::Ok; }};
  for (auto _ : state) {
    CGameSetup setup;
    setup.exeDir = QM_GAME_DIR "/";
    setup.args = {"quillmere"};
    // One second for the retrace check and the title's fade before the count.
    auto* game = new CIdleGame(setup, 1.0, measured);
    g_game = game;
    game->StageFactory = MakeStageFactory();
    game->CreateStages();
    game->SetStage(game->FirstTitle);
    game->StageRunning = 1;
    game->CurrentStage = game->FirstTitle;
    game->Start();
    game->Run();
    state.SetIterationTime(game->wall);
    state.counters["main_thread_cores"] = game->wall > 0 ? game->cpu / game->wall : 0;
    state.counters["frames_per_second"] = game->wall > 0 ? game->frames / game->wall : 0;
    if (game->frames == 0) state.SkipWithError("the game presented no frame");
    delete game;
    g_game = nullptr;
  }
  qm::SetLogStream(nullptr);
}
BENCHMARK(BM_TitleIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
