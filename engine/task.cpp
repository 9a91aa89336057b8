/*
 * Keeps tasks in one block of equal slots with two circular chains running through them. Slots 0
 * and 1 are the chain heads and hold no task. Creating a task takes a slot off the free chain,
 * then the constructor links it at the active tail; destroying it unlinks it before the slot goes
 * back.
 */
#include "engine/task.h"

#include <new>

#include "engine/assertion.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QM_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QM_POISON(p, n) static_cast<void>(0)
#define QM_UNPOISON(p, n) static_cast<void>(0)
#endif

// Under AddressSanitizer a free slot is poisoned past its links, so code that touches
// a destroyed task (a walk going on after a clear) is caught where it happens.
void CTaskList::PoisonSlot(void* slot) {
  QM_POISON(static_cast<unsigned char*>(slot) + sizeof(CTaskLink),
            static_cast<size_t>(MaxTaskSize) - sizeof(CTaskLink));
  static_cast<void>(slot);
}

void CTaskList::UnpoisonSlot(void* slot) {
  QM_UNPOISON(slot, static_cast<size_t>(MaxTaskSize));
  static_cast<void>(slot);
}

CTaskList::CTaskList(int maxTaskSize, int maxNumTask) {
  constexpr size_t align = alignof(std::max_align_t);
  size_t size = maxTaskSize > 0 ? static_cast<size_t>(maxTaskSize) : 0;
  // A slot holds at least a bare CTask. With an alignment of 16, a size of 1030 is then rounded up
  // to 1040.
  if (size < sizeof(CTask)) size = sizeof(CTask);
  size = (size + align - 1) / align * align;
  MaxTaskSize = static_cast<int>(size);
  MaxNumTask = maxNumTask > 0 ? maxNumTask : 0;
  NumFreeTask = MaxNumTask;

  const size_t slots = static_cast<size_t>(MaxNumTask) + 2;
  blockSize_ = slots * size;
  block_ = new unsigned char[blockSize_];
  auto slot = [&](size_t i) { return new (block_ + i * size) CTaskLink; };

  ActiveHead = slot(0);
  ActiveHead->prev = ActiveHead->next = ActiveHead;
  FreeHead = slot(1);
  CTaskLink* last = FreeHead;
  for (size_t i = 2; i < slots; i++) {
    CTaskLink* link = slot(i);
    last->next = link;
    last = link;
    PoisonSlot(link);
  }
  last->next = FreeHead;
}

CTaskList::~CTaskList() {
  DeleteAll();
  QM_UNPOISON(block_, blockSize_);
  delete[] block_;
}

void CTaskList::DeleteAll() {
  // Raised before the iterator below is made, so this walk carries the new value and runs, while
  // walks already under way see a mismatch and end.
  generation_++;
  CTaskIterator it(this);
  while (it.HasNext()) {
    it.Next();
    it.Erase();
  }
}

void* CTask::operator new(size_t t, CTaskList* task_list) noexcept {
  QM_ASSERT(t <= (size_t)task_list->MaxTaskSize, "t<=(size_t)task_list->MaxTaskSize", "task");
  // The counter guards the empty pool: the free chain then leads back to FreeHead, which must not
  // be handed out.
  if (task_list->NumFreeTask < 1) return nullptr;
  CTaskLink* slot = task_list->FreeHead->next;
  task_list->FreeHead->next = slot->next;
  task_list->NumFreeTask--;
  task_list->UnpoisonSlot(slot);
  return slot;
}

void CTask::operator delete(void* p, CTaskList* task_list) noexcept {
  if (!p) return;
  task_list->UnpoisonSlot(p);
  // The task's destructor has already run, so a fresh link is built at the slot's start.
  CTaskLink* slot = new (p) CTaskLink;
  slot->next = task_list->FreeHead->next;
  task_list->FreeHead->next = slot;
  task_list->NumFreeTask++;
  QM_ASSERT(task_list->NumFreeTask <= task_list->MaxNumTask,
            "task_list->NumFreeTask<=task_list->MaxNumTask", "task");
  task_list->PoisonSlot(slot);
}

CTask::CTask(CTaskList* list) : list_(list) {
  CTaskLink* head = list->ActiveHead;
  prev = head->prev;
  next = head;
  // head->prev is still the old tail here, or the head itself in an empty chain, so this must
  // precede the next line.
  head->prev->next = this;
  head->prev = this;
}

CTask::~CTask() {
  prev->next = next;
  next->prev = prev;
}

CTaskIterator::CTaskIterator(CTaskList* list)
    : list_(list), current_(list->ActiveHead), generation_(list->Generation()) {}

// Cleared comes first because current_ may point to a destroyed task after a clear.
bool CTaskIterator::HasNext() const { return !Cleared() && current_->next != list_->ActiveHead; }

CTask* CTaskIterator::Next() {
  if (!HasNext()) {
    onTask_ = false;
    return nullptr;
  }
  current_ = current_->next;
  onTask_ = true;
  return static_cast<CTask*>(current_);
}

void CTaskIterator::Erase() {
  if (!onTask_ || Cleared()) return;
  onTask_ = false;
  CTask* task = static_cast<CTask*>(current_);
  // Steps back before the task and its links are gone. Erasing B from A, B, C leaves the walk on
  // A, whose next is then C.
  current_ = current_->prev;
  delete task;
}
