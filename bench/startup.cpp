// The game's start-up as a player sees it: the time from starting the program to its
// first frame, the game run as a process of its own on the demo data under SDL's
// offscreen video driver and the dummy audio driver. A preloaded shim
// (bench/first_frame.c) tells when the second present happens, the first frame the
// main loop draws after the loading, and ends the game there.
//
// Run with LP_NUM_THREADS=8 (the default here); the median of the repetitions is the
// figure.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef QM_GAME_DIR
#error "the build passes the demo game folder as QM_GAME_DIR"
#endif
#ifndef QM_FIRST_FRAME_SHIM
#error "the build passes the first-frame shim as QM_FIRST_FRAME_SHIM"
#endif

extern char** environ;

namespace {

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Starts the game in folder (its report file goes there) and returns the milliseconds
// to its first frame, or a negative number when it showed none.
double FirstFrameMs(const std::string& folder) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("QM_FIRST_FRAME_FD=", 0) != 0)
      env.push_back(entry);
  }
  env.push_back("LD_PRELOAD=" QM_FIRST_FRAME_SHIM);
  env.push_back("QM_FIRST_FRAME_FD=" + std::to_string(channel[1]));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = std::string(QM_GAME_DIR) + "/quillmere";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  pid_t pid = 0;
  const long long start = NowNs();
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(channel[1]);
  if (spawned != 0) {
    close(channel[0]);
    return -1;
  }
  char text[64] = {};
  size_t got = 0;
  for (ssize_t n;
       got < sizeof text - 1 && (n = read(channel[0], text + got, sizeof text - 1 - got)) > 0;)
    got += static_cast<size_t>(n);
  close(channel[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got == 0) return -1;
  return static_cast<double>(std::atoll(text) - start) / 1e6;
}

void BM_FirstFrame(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qm-startup-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (auto _ : state) {
    const double ms = FirstFrameMs(folder.string());
    if (ms < 0) {
      state.SkipWithError("the game showed no frame");
      break;
    }
    state.SetIterationTime(ms / 1e3);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FirstFrame)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "8", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
