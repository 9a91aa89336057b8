// A full reading of the tables, as at start-up and on every visit of the title
// screen: 206 file names tried, every line echoed to the log.
#include "engine/table.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/log.h"

namespace {

// Builds a throwaway folder of made-up tables and returns its path with a trailing slash, since
// file names are appended to it directly; the caller must delete it.
std::string MakeGameFolder() {
  char templ[] = "/tmp/qm-bench-XXXXXX";
  std::string dir = std::string(mkdtemp(templ)) + "/";
  mkdir((dir + "script").c_str(), 0755);
  mkdir((dir + "data").c_str(), 0755);
  // Each record is a "#n" line followed by its data lines, so table(20, 10) gives 220 lines.
  auto table = [](int records, int lines) {
    std::string text;
    for (int r = 0; r < records; r++) {
      text += "#" + std::to_string(r) + "\n";
      for (int l = 0; l < lines; l++) text += "1,2,3,4,5,6,7,8\n";
    }
    return text;
  };
  for (const char* name : {"Player", "Enemy", "Map", "Stage", "Item"}) {
    std::ofstream(dir + "script/" + name + ".bin") << table(20, 10);
  }
  std::ofstream(dir + "data/replay.bin") << table(1, 100);
  for (int n = 0; n < 45; n++) {
    std::ofstream(dir + "script/StagePZL" + std::to_string(n) + ".bin") << table(1, 60);
  }
  // With the six files and 45 stages above, these bring the folder to 91 files.
  for (int n = 0; n < 40; n++) {
    std::ofstream(dir + "script/EventStagePZL" + std::to_string(n) + ".bin") << table(1, 80);
  }
  return dir;
}

void BM_LoadTables(benchmark::State& state) {
  CTableSet tables;
  tables.TableFolder = MakeGameFolder();
  std::ostringstream sink;
  qm::SetLogStream(&sink);
  for (auto _ : state) {
    // Empties the log text of the previous pass, which would otherwise pile up with the iteration
    // count; this small cost is timed too.
    sink.str({});
    tables.LoadTables();
    benchmark::DoNotOptimize(tables.StagePZLTable.data());
  }
  // The log holds a pointer to the local sink, so it must be detached before the sink goes out of
  // scope.
  qm::SetLogStream(nullptr);
  std::filesystem::remove_all(tables.TableFolder);
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
