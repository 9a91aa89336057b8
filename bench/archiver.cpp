// Opening the data package: one read, the keystream over every word, the table.
#include "engine/archiver.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// 54 images of 20 KiB each, about the size of the game's package.
std::string MakePackage() {
  char templ[] = "/tmp/qm-bench-XXXXXX";
  std::string dir = std::string(mkdtemp(templ)) + "/";
  std::string image(20 * 1024, 'x');
  CArchiveWriter writer;
  for (int i = 0; i < 54; i++) {
    std::string file = dir + "image" + std::to_string(i) + ".png";
    std::ofstream(file, std::ios::binary) << image;
    writer.AddFile("image" + std::to_string(i) + ".png", file);
  }
  writer.Save(dir + "MainData.bin");
  return dir + "MainData.bin";
}

// Removes the scratch folder when the program ends.
struct Scratch {
  std::string path = MakePackage();
  ~Scratch() { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }
};

void BM_OpenPackage(benchmark::State& state) {
  static const Scratch scratch;
  const std::string& path = scratch.path;
  CArchiveReader reader;
  for (auto _ : state) {
    bool ok = reader.Open(path);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(reader.Find("image53.png"));
  }
  state.SetBytesProcessed(state.iterations() * reader.Capacity());
}
BENCHMARK(BM_OpenPackage);

}  // namespace

BENCHMARK_MAIN();
