/*
 * Shares the decoding out between the workers and the taking thread through an atomic claim on
 * each slot. Workers draw indices from next_ until the slots run out or stop_ is set, while Take
 * claims its own slot or waits on done_ for the thread that holds it. Only the winner of a claim
 * writes the slot's picture and log, and kDone hands both to the taker.
 */
#include "engine/picture_decoder.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/log.h"

CPictureDecoder::CPictureDecoder(std::vector<SSource> sources, unsigned threads)
    : slots_(sources.size()) {
  // Every source is in place before the first worker starts, because workers read the slots
  // without a lock.
  for (size_t i = 0; i < sources.size(); ++i) slots_[i].source = std::move(sources[i]);
  threads = std::min<unsigned>(threads, static_cast<unsigned>(sources.size()));
  for (unsigned t = 0; t < threads; ++t) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // Fewer workers, or none: the taking thread decodes what is left.
      break;
    }
  }
}

CPictureDecoder::~CPictureDecoder() {
  stop_ = true;
  for (std::thread& worker : workers_) worker.join();
}

unsigned CPictureDecoder::DefaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  // The core count may be reported as 0 when unknown, which gives no workers; 4 cores give 3 and
  // 16 give 7.
  return cores > 1 ? std::min(cores - 1, 7u) : 0u;
}

bool CPictureDecoder::Claim(size_t i) {
  SSlot& slot = slots_[i];
  int waiting = kWaiting;
  if (!slot.state.compare_exchange_strong(waiting, kDecoding)) return false;
  {
    qm::LogHold hold;
    if (slot.source.data)
      qm::DecodePicture(slot.source.data, slot.source.size, slot.picture, slot.source.name);
    slot.log = hold.Take();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changed under the mutex that Take holds while testing the state; otherwise the notification
    // could fall between its test and its sleep and be lost.
    slot.state = kDone;
  }
  done_.notify_all();
  return true;
}

void CPictureDecoder::Work() {
  while (!stop_) {
    const size_t i = next_++;
    if (i >= slots_.size()) return;
    Claim(i);
  }
}

qm::Picture CPictureDecoder::Take(size_t i) {
  if (i >= slots_.size()) return {};
  SSlot& slot = slots_[i];
  if (!Claim(i)) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slot.state == kDone; });
  }
  for (const std::string& line : slot.log) qm::LogLine(line);
  slot.log.clear();
  return std::move(slot.picture);
}
