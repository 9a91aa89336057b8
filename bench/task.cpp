// The task pool: taking and giving back a slot, and one tick's walk of a full pool.
#include "engine/task.h"

#include <benchmark/benchmark.h>

namespace {

// Allocation, release and construction of a CBenchTask all read this pointer, so each benchmark
// sets it to its own pool before the first new.
CTaskList* g_pool = nullptr;

class CBenchTask : public CTask {
 public:
  // The noexcept matters: when this returns null, the new expression skips the constructor and
  // yields null, which is what ends the fill loops below.
  static void* operator new(size_t t) noexcept { return CTask::operator new(t, g_pool); }
  static void operator delete(void* p) noexcept { CTask::operator delete(p, g_pool); }
  CBenchTask() : CTask(g_pool) {}
  int Value = 0;
};
QM_TASK_FITS(CBenchTask);

void BM_AllocateAndFree(benchmark::State& state) {
  CTaskList pool(kTaskSlotSize, kTaskSlotCount);
  g_pool = &pool;
  for (auto _ : state) {
    CBenchTask* t = new CBenchTask;
    benchmark::DoNotOptimize(t);
    delete t;
  }
}
BENCHMARK(BM_AllocateAndFree);

void BM_WalkFullPool(benchmark::State& state) {
  CTaskList pool(kTaskSlotSize, kTaskSlotCount);
  g_pool = &pool;
  while (new CBenchTask) {
  }
  for (auto _ : state) {
    CTaskIterator it(&pool);
    while (it.HasNext()) static_cast<CBenchTask*>(it.Next())->Value++;
  }
  // Counts one item per slot per pass, so the reported rate is per task walked, not per pass.
  state.SetItemsProcessed(state.iterations() * kTaskSlotCount);
}
BENCHMARK(BM_WalkFullPool);

void BM_FillAndDeleteAll(benchmark::State& state) {
  CTaskList pool(kTaskSlotSize, kTaskSlotCount);
  g_pool = &pool;
  for (auto _ : state) {
    while (new CBenchTask) {
    }
    pool.DeleteAll();
  }
  state.SetItemsProcessed(state.iterations() * kTaskSlotCount);
}
BENCHMARK(BM_FillAndDeleteAll);

}  // namespace

BENCHMARK_MAIN();
