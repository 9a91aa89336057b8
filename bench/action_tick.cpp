// One tick of an action stage headless: the camera and draw positions, the runner's
// two passes over the wall chips, and every enemy's walk for player shots, with a
// stage of 26 x 15 chips and a number of enemies firing aimed shots.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "action/stage_act.h"
#include "bench/headless_game.h"
#include "engine/input.h"
#include "engine/task.h"
#include "game/act_game.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A map 26 wide and 15 high with a floor on row 12, and one enemy on row 3 of every
// column that enemies take.
std::string StageText(int enemies) {
  std::ostringstream s;
  s << "#0\n0\nbench\n26,15\n1,0\n0\n2,4\n0,0,2,0,4\n";
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 26; ++c) s << (c ? "," : "") << (r == 12 ? 1 : 0);
    s << "\n";
  }
  for (int r = 0; r < 15; ++r) {
    for (int c = 0; c < 26; ++c) {
      const bool enemy = r == 3 && c < enemies;
      s << (c ? "," : "") << (enemy ? "1,1" : "0,0");
    }
    s << "\n";
  }
  s << "bat,0,0,0,0,0,0,0,0\n";
  return s.str();
}

struct Headless : bench::HeadlessGame {
  explicit Headless(int enemies) {
    char templ[] = "/tmp/qm-bench-XXXXXX";
    dir = std::string(mkdtemp(templ)) + "/";
    WriteFile(dir + "script/Map.bin",
              "#0\nsheet\n7\n4,4\n0,1,0,0\n0,0,0,0\n0,0,0,0\n0,0,0,0\n"
              "0,0,0,0\n0,0,0,0\n0,0,0,0\n0,0,0,0\n\n");
    WriteFile(dir + "script/Stage.bin", StageText(enemies));
    WriteFile(dir + "script/Player.bin",
              "#0\nrunner\n3\n64,64\n16,8,48,64\n10\n1\n5\n7\n1\n20\n1\n12\n");
    WriteFile(dir + "script/Enemy.bin",
              "#0\nbat\n99\n2500\n32,32\n0,0,32,32\n10\n0\n2\n3\n0,30,1,1,1,0,4,0,0,1,0,0\n");
    Make(dir);
    game->Stages.push_back(new CStageACT(0));
    game->ChangeStage(0);
  }
  ~Headless() {
    DeleteGame();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
};

void BM_ActionTick(benchmark::State& state) {
  Headless h(static_cast<int>(state.range(0)));
  int ticks = 0;
  for (auto _ : state) {
    h.game->Move();
    // The enemies scroll off in time; the stage starts again before they do.
    if (++ticks % 120 == 0) {
      state.PauseTiming();
      h.game->ChangeStage(0);
      state.ResumeTiming();
    }
  }
  state.counters["tasks"] = h.game->Tasks->GetNumActiveTask();
}
BENCHMARK(BM_ActionTick)->Arg(0)->Arg(8)->Arg(26);

}  // namespace

BENCHMARK_MAIN();
