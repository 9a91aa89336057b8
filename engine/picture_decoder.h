// CPictureDecoder: the game's pictures decoded on a few worker threads while the
// thread that made the decoder goes on. Decoding the 54 pictures is most of the game's
// start-up and needs no device; making their textures does, and stays on the device's
// thread, which takes the pictures one by one in order (decoding one itself when no
// worker has started it yet). What decoding a picture would have logged is logged when
// it is taken, so the log reads as if the pictures were decoded there, in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/texture_loader.h"

class CPictureDecoder {
 public:
  // The bytes of one picture; none (null) gives an empty picture. They must outlive
  // the decoder.
  struct SSource {
    const void* data = nullptr;
    size_t size = 0;
    std::string name;  // its package entry, for the log
  };

  // threads: how many workers at most; 0 decodes everything on the taking thread.
  explicit CPictureDecoder(std::vector<SSource> sources, unsigned threads = DefaultThreads());
  // Waits for the workers, which stop after the picture each is decoding.
  ~CPictureDecoder();
  CPictureDecoder(const CPictureDecoder&) = delete;
  CPictureDecoder& operator=(const CPictureDecoder&) = delete;

  size_t Count() const { return slots_.size(); }
  // Picture i, once decoded, with what decoding it logged now logged; empty when there
  // were no bytes or they are no usable picture. Each picture is taken at most once.
  qm::Picture Take(size_t i);

  // A worker for each core but the taking thread's, at most 7.
  static unsigned DefaultThreads();

 private:
  enum State : int { kWaiting, kDecoding, kDone };
  struct SSlot {
    SSource source;
    std::atomic<int> state{kWaiting};
    qm::Picture picture;
    std::vector<std::string> log;
  };

  void Work();
  // Decodes slot i when nobody has started it; false when someone has.
  bool Claim(size_t i);

  std::vector<SSlot> slots_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
};
