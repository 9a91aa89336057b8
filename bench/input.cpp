// One tick of input, and reading a long key log back.
#include "engine/input.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/input.h"

namespace {

void BM_PollAndUpdate(benchmark::State& state) {
  qm::FakeInput fake;
  fake.JoystickPresent = true;
  CInput input(&fake);
  input.Init();
  input.StartRecording();
  int tick = 0;
  for (auto _ : state) {
    fake.Press(qm::SC_Z, (++tick & 8) != 0);
    input.Poll();
    input.Update();
    if (input.GetKeyLog().size() > 100000) input.StartRecording();
    benchmark::DoNotOptimize(input.GetState());
  }
}
BENCHMARK(BM_PollAndUpdate);

// An hour of play at 60 ticks a second.
void BM_LoadReplay(benchmark::State& state) {
  // 60 * 60 * 60 is 216000 identical lines, one per tick.
  std::vector<std::string> lines(60 * 60 * 60, "0,128,0,0,129,0,0,0,0,0,0,0,1");
  CInput input;
  for (auto _ : state) {
    input.LoadReplay(lines);
    benchmark::DoNotOptimize(input.GetKeyLog().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_LoadReplay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
