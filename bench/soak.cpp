// The soak: the real game headless (an SDL window under the offscreen driver, the
// OpenGL device over Mesa, the real glyph rasteriser and fonts; the keyboard, clock
// and audio are the fakes the play driver scripts), played cycle after cycle for the
// given number of minutes. A cycle is the main route from the logo through the title,
// the story's events and chapter selects and every puzzle stage by its solution to the
// congratulation screen and the logo again, then each event stage the route passed
// by. At every stage change it prints resident memory, open file descriptors, live
// tasks, live device resources and glyph textures; at the end, resident memory at the
// end of each cycle, and whether it stayed flat after the first.
//   bench_soak MINUTES [GAME_DIR] [SOURCE_DIR]
// The defaults are the build's game folder and the stage sources of the tree. Exit
// status 0 when every cycle ran and memory stayed flat, 1 otherwise.
#include <dirent.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics_device.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "platform/gfx.h"
#include "tests/support/play_driver.h"

namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int OpenFiles() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n - 1;  // the listing's own
}

// What the program's allocations hold now, in every malloc arena.
long HeapKiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

struct SSample {
  long rssKiB = 0;
  long heapKiB = 0;
  int files = 0;
  int tasks = 0;
  size_t resources = 0;
  size_t glyphTextures = 0;
};

SSample Measure(CACTGame& game) {
  SSample s;
  s.rssKiB = ResidentKiB();
  s.heapKiB = HeapKiB();
  s.files = OpenFiles();
  s.tasks = game.Tasks ? game.Tasks->GetNumActiveTask() : 0;
  qm::Device* device = game.Graphics ? game.Graphics->GetDevice() : nullptr;
  s.resources = device ? device->LiveResourceCount() : 0;
  for (const auto& group : game.FontTexGroups) s.glyphTextures += group.second.size();
  return s;
}

const char* KindOf(const CACTGame& g, int stage) {
  if (stage == g.FirstCredit) return "logo";
  if (stage == g.FirstTitle) return "title";
  if (stage >= g.FirstEvent && stage < g.FirstSelect) return "event";
  if (stage >= g.FirstSelect && stage < g.FirstPlay) return "select";
  if (stage >= g.FirstPlay && stage < g.FirstResult) return "puzzle";
  if (stage == g.FirstResult) return "congratulation";
  return "other";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::atof(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: bench_soak MINUTES [GAME_DIR] [SOURCE_DIR]\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]) * 60.0;
  const std::string gameDir = argc > 2 ? argv[2] : QM_GAME_DIR;
  const std::string sourceDir = argc > 3 ? argv[3] : QM_SCRIPT_SOURCE;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // A termination request ends the program, as for any other bench program.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);

  play::RigOptions options;
  options.demoDir = gameDir;
  options.realGraphics = true;
  options.drawEvery = 1;
  options.realGlyphs = true;
  play::Rig rig(options);
  if (!rig.Ok()) {
    std::fprintf(stderr, "soak: %s\n", rig.Error().c_str());
    return 1;
  }
  play::Driver driver(rig);
  CACTGame& game = rig.Game();

  const double start = Now();
  std::vector<long> cycleEnds;
  std::string why;
  bool ok = true;
  int cycle = 1;
  int lastStage = -1;
  auto report = [&] {
    const int stage = game.CurrentStage;
    if (stage == lastStage) return;
    lastStage = stage;
    const SSample s = Measure(game);
    std::printf(
        "%8.1fs cycle %d stage %3d %-14s rss %7ld KiB  heap %7ld KiB  files %3d  tasks %4d  "
        "resources %4zu  glyph textures %4zu\n",
        Now() - start, cycle, stage, KindOf(game, stage), s.rssKiB, s.heapKiB, s.files, s.tasks,
        s.resources, s.glyphTextures);
    std::fflush(stdout);
    // The fakes and the driver keep what they saw; a long run must not pile it up.
    rig.h.audio.Events.clear();
    driver.ForgetVisits();
  };

  // A stage change of our own, then one tick, so that the driver sees the new visit
  // begin before it plays it.
  auto enter = [&](int stage) {
    game.ChangeStage(stage);
    rig.Tick();
    report();
  };
  // Time is up between two stages; only whole cycles are compared.
  auto timeUp = [&] { return Now() - start >= seconds; };
  while (ok && !timeUp()) {
    std::set<int> visited;
    do {
      report();
      visited.insert(game.CurrentStage);
      if (!driver.PlayCurrentStage(sourceDir, why)) ok = false;
    } while (ok && !timeUp() && game.CurrentStage != game.FirstCredit);
    // The events the route passed by (other answers, other routes), each to its own
    // exit; then back to the logo for the next cycle.
    for (int e = game.FirstEvent; ok && !timeUp() && e < game.FirstSelect; ++e) {
      if (visited.count(e)) continue;
      enter(e);
      if (!driver.PlayCurrentStage(sourceDir, why)) ok = false;
    }
    if (!ok || timeUp()) break;
    enter(game.FirstCredit);
    cycleEnds.push_back(ResidentKiB());
    std::printf("cycle %d done: %zu stages, rss %ld KiB, heap %ld KiB\n", cycle, visited.size(),
                cycleEnds.back(), HeapKiB());
    ++cycle;
  }
  if (!ok) std::printf("soak stopped in cycle %d: %s\n", cycle, why.c_str());

  // Flat: no later cycle ends more than 2% (at least 4 MiB) above the first, which
  // fills every cache of the run.
  bool flat = cycleEnds.size() >= 2;
  std::printf("resident memory at the end of each cycle (KiB):");
  for (long kib : cycleEnds) std::printf(" %ld", kib);
  std::printf("\n");
  if (cycleEnds.size() >= 2) {
    const long base = cycleEnds[0];
    const long allowance = std::max<long>(4096, base / 50);
    for (size_t i = 1; i < cycleEnds.size(); ++i)
      if (cycleEnds[i] > base + allowance) flat = false;
    std::printf("memory %s after the first cycle (%ld KiB allowance)\n", flat ? "flat" : "GREW",
                allowance);
  } else {
    std::printf("fewer than two cycles: nothing to compare\n");
  }
  return ok && flat ? 0 : 1;
}
