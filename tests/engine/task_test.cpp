/*
 * Exercises a fixed pool of task slots by making and destroying a probe class in it, covering slot
 * order and reuse, alignment, a full pool, and walks during which tasks are erased, added or
 * cleared. The probe's own operator new and delete go through g_pool, which Build points at the
 * fixture's current list, so Build must run before a probe is made. Constructors and destructors
 * append to g_events, and the tests compare that record, or the ids an iterator meets, with the
 * expected order. TearDown destroys the list before it clears g_pool, since deleting a leftover
 * probe still reads that pointer.
 */
#include "engine/task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

CTaskList* g_pool = nullptr;
std::vector<int> g_events;  // +id when made, -id when destroyed
int g_constructed = 0;

// A task as the game's movers are: allocated from and returned to one pool.
class CProbe : public CTask {
 public:
  // Being noexcept is what lets this return null: the new expression then checks the result and
  // skips the constructor instead of building at address 0.
  static void* operator new(size_t t) noexcept { return CTask::operator new(t, g_pool); }
  static void operator delete(void* p) noexcept { CTask::operator delete(p, g_pool); }

  explicit CProbe(int id) : CTask(g_pool), Id(id) {
    g_constructed++;
    g_events.push_back(id);
  }
  ~CProbe() override { g_events.push_back(-Id); }

  int Id;
  char Payload[200] = {};
};
QM_TASK_FITS(CProbe);

class TaskPool : public ::testing::Test {
 protected:
  void Build(int count, int size = 256) {
    // The assignment destroys the old list while g_pool still points at it, so leftover probes are
    // returned to the list they came from. Updating g_pool first would send them to the new one.
    pool_ = std::make_unique<CTaskList>(size, count);
    g_pool = pool_.get();
  }
  void SetUp() override {
    g_events.clear();
    g_constructed = 0;
    Build(8);
  }
  void TearDown() override {
    pool_.reset();
    g_pool = nullptr;
  }
  // Slots are counted from ActiveHead, which is slot 0, with the rounded MaxTaskSize as stride.
  // With 256-byte slots, Slot(2) lies 512 bytes in.
  unsigned char* Slot(int i) const {
    return reinterpret_cast<unsigned char*>(pool_->ActiveHead) + i * pool_->MaxTaskSize;
  }
  std::vector<int> Walk() {
    std::vector<int> ids;
    CTaskIterator it(pool_.get());
    while (it.HasNext()) ids.push_back(static_cast<CProbe*>(it.Next())->Id);
    return ids;
  }
  std::unique_ptr<CTaskList> pool_;
};

TEST_F(TaskPool, FreshListHandsOutSlotsInOrderAndReusesTheLastFreed) {
  EXPECT_EQ(pool_->GetNumFreeTask(), 8);
  EXPECT_EQ(pool_->GetNumActiveTask(), 0);
  // Slots 0 and 1 hold the two list heads and are not counted as free, so the first task lands in
  // slot 2.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(pool_->FreeHead), Slot(1));

  CProbe* a = new CProbe(1);
  CProbe* b = new CProbe(2);
  CProbe* c = new CProbe(3);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(a), Slot(2));
  EXPECT_EQ(reinterpret_cast<unsigned char*>(b), Slot(3));
  EXPECT_EQ(pool_->GetNumActiveTask(), 3);
  EXPECT_EQ(a->GetTaskList(), pool_.get());

  delete a;
  delete c;
  EXPECT_EQ(pool_->GetNumFreeTask(), 7);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(new CProbe(4)), Slot(4));  // c's slot first
  EXPECT_EQ(reinterpret_cast<unsigned char*>(new CProbe(5)), Slot(2));  // then a's
  // A walk follows the order of creation, not of addresses: 2, 4 and 5 sit in slots 3, 4 and 2.
  EXPECT_EQ(Walk(), (std::vector<int>{2, 4, 5}));
}

TEST_F(TaskPool, SlotsAreAlignedWhateverSizeIsAsked) {
  // 750 is 46 * 16 + 14, so where the strictest alignment is 16 the slot size must grow to at
  // least 752.
  Build(4, 750);
  EXPECT_EQ(pool_->MaxTaskSize % static_cast<int>(alignof(std::max_align_t)), 0);
  EXPECT_GE(pool_->MaxTaskSize, 750);
  CProbe* a = new CProbe(1);
  CProbe* b = new CProbe(2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);

  CTaskList game(kTaskSlotSize, kTaskSlotCount);
  EXPECT_EQ(game.MaxTaskSize, kTaskSlotSize);
  EXPECT_EQ(game.GetNumFreeTask(), 1500);
}

TEST_F(TaskPool, FullPoolYieldsNullWithoutConstructing) {
  Build(3);
  for (int i = 1; i <= 3; i++) ASSERT_NE(new CProbe(i), nullptr);
  EXPECT_EQ(new CProbe(4), nullptr);
  EXPECT_EQ(g_constructed, 3);
  EXPECT_EQ(pool_->GetNumFreeTask(), 0);
  EXPECT_EQ(pool_->GetNumActiveTask(), 3);
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 3}));

  Build(0);  // an empty pool is usable, and always full
  EXPECT_EQ(new CProbe(5), nullptr);
}

TEST_F(TaskPool, EraseDuringAWalkVisitsEveryTaskOnceInOrder) {
  for (int i = 1; i <= 6; i++) new CProbe(i);
  std::vector<int> visited;
  CTaskIterator it(pool_.get());
  while (it.HasNext()) {
    CProbe* t = static_cast<CProbe*>(it.Next());
    visited.push_back(t->Id);
    // Erases 1, 2, 4 and 6, which covers the first task, the last one and two neighbours. Two
    // tasks stay, so 8 - 2 = 6 slots are free.
    if (t->Id == 1 || t->Id % 2 == 0) {
      it.Erase();
      it.Erase();  // a second Erase for the same task does nothing
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Walk(), (std::vector<int>{3, 5}));
  EXPECT_EQ(pool_->GetNumFreeTask(), 6);
  EXPECT_EQ(it.Next(), nullptr);
}

TEST_F(TaskPool, TaskMadeDuringAWalkIsReachedByTheSameWalk) {
  new CProbe(1);
  new CProbe(2);
  std::vector<int> visited;
  CTaskIterator it(pool_.get());
  while (it.HasNext()) {
    CProbe* t = static_cast<CProbe*>(it.Next());
    visited.push_back(t->Id);
    // New tasks join at the tail. An iterator that fixed its end when the walk began would miss
    // both 10 and 11.
    if (t->Id == 1) new CProbe(10);
    if (t->Id == 10) new CProbe(11);
    if (t->Id == 2) it.Erase();
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 10, 11}));
}

TEST_F(TaskPool, DeleteAllDestroysOldestFirstAndFreesEverySlot) {
  uint64_t before = pool_->Generation();
  pool_->DeleteAll();
  EXPECT_EQ(pool_->GetNumFreeTask(), 8);
  // Clearing an empty list counts as a new generation too.
  EXPECT_EQ(pool_->Generation(), before + 1);

  std::vector<CProbe*> made;
  for (int i = 1; i <= 8; i++) made.push_back(new CProbe(i));
  EXPECT_EQ(new CProbe(9), nullptr);
  g_events.clear();
  pool_->DeleteAll();
  EXPECT_EQ(g_events, (std::vector<int>{-1, -2, -3, -4, -5, -6, -7, -8}));
  EXPECT_EQ(pool_->GetNumFreeTask(), 8);
  EXPECT_EQ(pool_->GetNumActiveTask(), 0);
  EXPECT_TRUE(Walk().empty());
  // Freed slots come back newest first.
  EXPECT_EQ(new CProbe(20), made[7]);
  EXPECT_EQ(new CProbe(21), made[6]);
}

// A stage change from inside the walk: the task being visited clears the list, which
// destroys it and every other task. The walk must end without touching any of them
// (under AddressSanitizer their slots are poisoned).
TEST_F(TaskPool, ClearDuringAWalkEndsTheWalk) {
  for (int i = 1; i <= 5; i++) new CProbe(i);
  std::vector<int> visited;
  CTaskIterator it(pool_.get());
  uint64_t generation = pool_->Generation();
  while (it.HasNext()) {
    CProbe* t = static_cast<CProbe*>(it.Next());
    visited.push_back(t->Id);
    if (t->Id == 3) {
      pool_->DeleteAll();
      new CProbe(100);  // the new stage's first task
    }
    // After the clear t points to a destroyed task, so the check asks the list for its generation
    // and does not read t.
    if (pool_->Generation() != generation) {
      it.Erase();  // harmless after the clear
      continue;    // the walk itself ends
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(it.HasNext());
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(Walk(), (std::vector<int>{100}));
  EXPECT_EQ(pool_->GetNumActiveTask(), 1);
}

TEST_F(TaskPool, ListDestroysWhatIsLeft) {
  new CProbe(1);
  new CProbe(2);
  g_events.clear();
  pool_.reset();
  EXPECT_EQ(g_events, (std::vector<int>{-1, -2}));
}

using TaskPoolDeathTest = TaskPool;

TEST_F(TaskPoolDeathTest, BrokenInvariantsStopWithTheirAssertion) {
  EXPECT_DEATH(CTask::operator new(pool_->MaxTaskSize + 1, pool_.get()),
               "Assertion failed: t<=\\(size_t\\)task_list->MaxTaskSize, file task");
  // Held in a volatile so the compiler does not object to the deliberate second free.
  void* volatile slot = CTask::operator new(64, pool_.get());
  CTask::operator delete(slot, pool_.get());
  // The first free brings the count back to 8 of 8, so the second would make it 9. EXPECT_DEATH
  // runs its statement in a child process, which leaves this process's list intact.
  EXPECT_DEATH(CTask::operator delete(slot, pool_.get()),
               "Assertion failed: task_list->NumFreeTask<=task_list->MaxNumTask, file task");
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(TaskPoolDeathTest, TouchingADestroyedTaskIsCaught) {
  CProbe* t = new CProbe(1);
  char* volatile payload = t->Payload;
  delete t;
  EXPECT_DEATH(payload[100] = 1, "use-after-poison");
}
#endif

}  // namespace
