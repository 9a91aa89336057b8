// The task pool: fixed-size slots carved from one block, and the chain of live
// tasks in those slots that the game walks once per tick in creation order.
#pragma once

#include <cstddef>
#include <cstdint>

// The game's pool. The game was laid out for 750-byte slots; with 64-bit pointers its
// largest tasks need more, so the slot grows while the count stays. The largest is the
// conversation line (CChat), with its 80 glyph pointers.
inline constexpr int kTaskSlotSize = 1040;
inline constexpr int kTaskSlotCount = 1500;
static_assert(kTaskSlotSize >= 750 && kTaskSlotSize % alignof(std::max_align_t) == 0);

// Every task class of the game states that it fits one slot of the game's pool.
#define QM_TASK_FITS(Class)                                                                    \
  static_assert(sizeof(Class) <= kTaskSlotSize && alignof(Class) <= alignof(std::max_align_t), \
                #Class " does not fit a task slot")

class CTaskList;
class CTaskIterator;

// The two links every slot carries: a task's place in the active chain, or a free
// slot's place in the free chain (where prev is not kept).
struct CTaskLink {
  CTaskLink* prev = nullptr;
  CTaskLink* next = nullptr;
};

class CTask : private CTaskLink {
 public:
  // Links the new task in at the tail of list's active chain.
  explicit CTask(CTaskList* list);
  // Unlinks the task.
  virtual ~CTask();
  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;

  // Takes a slot of task_list; null when none is free (no constructor runs then).
  static void* operator new(size_t t, CTaskList* task_list) noexcept;
  // Gives slot p back to task_list; it is the next one handed out.
  static void operator delete(void* p, CTaskList* task_list) noexcept;
  // CTask's own deallocation does nothing. A class that lives in a pool supplies
  // operator new and delete of its own that call the two above with its list.
  static void operator delete(void*) noexcept {}

  CTaskList* GetTaskList() const { return list_; }

 private:
  friend class CTaskList;
  friend class CTaskIterator;
  CTaskList* list_;
};

class CTaskList {
 public:
  // slot size is rounded up to the maximum alignment so that every slot can hold
  // any task; a negative count makes an empty pool.
  CTaskList(int maxTaskSize, int maxNumTask);
  // Destroys the tasks still alive, then frees the block.
  ~CTaskList();
  CTaskList(const CTaskList&) = delete;
  CTaskList& operator=(const CTaskList&) = delete;

  // Destroys every task, oldest first, and counts one more clear.
  void DeleteAll();
  int GetNumActiveTask() const { return MaxNumTask - NumFreeTask; }
  int GetNumFreeTask() const { return NumFreeTask; }
  // Changes with every DeleteAll; a walk that sees it change must stop.
  uint64_t Generation() const { return generation_; }

  CTaskLink* ActiveHead;  // slot 0
  CTaskLink* FreeHead;    // slot 1
  int MaxTaskSize;
  int MaxNumTask;
  int NumFreeTask;

 private:
  friend class CTask;
  void PoisonSlot(void* slot);
  void UnpoisonSlot(void* slot);

  unsigned char* block_;
  size_t blockSize_;
  uint64_t generation_ = 0;
};

// Walks a list from the oldest task to the newest; tasks added during the walk are
// reached too. When the list is cleared under it, the walk ends.
class CTaskIterator {
 public:
  explicit CTaskIterator(CTaskList* list);

  bool HasNext() const;
  // The next task; null when there is none or the list was cleared.
  CTask* Next();
  // Destroys the task Next returned; the walk goes on with the one after it. Does
  // nothing a second time for the same task, or once the list was cleared.
  void Erase();

 private:
  bool Cleared() const { return list_->Generation() != generation_; }

  CTaskList* list_;
  CTaskLink* current_;
  uint64_t generation_;
  bool onTask_ = false;
};
