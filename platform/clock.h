// Time for the main loop: the high-resolution counter, the millisecond tick count
// and a sleep, with a fake that tests drive by hand.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace qm {

class Clock {
 public:
  virtual ~Clock() = default;
  // False when the machine has no high-resolution counter.
  virtual bool QueryPerformanceFrequency(int64_t& frequency) = 0;
  virtual bool QueryPerformanceCounter(int64_t& counter) = 0;
  // Milliseconds since some start; wraps after 49.7 days like the original's.
  virtual uint32_t TickCount() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// SDL's counter and ticks.
Clock& SystemClock();

// A clock that moves only when told to. Sleep advances it instead of waiting.
class FakeClock : public Clock {
 public:
  bool hasCounter = true;
  int64_t frequency = 6000000;  // a whole number of counts per tick at 60 a second
  int64_t counter = 0;
  uint32_t ticks = 0;
  // Readings the counter returns next, one per query, before it falls back to counter.
  std::deque<int64_t> scriptedCounter;
  // Added to the counter after every unscripted reading, so a spinning loop sees time pass.
  int64_t stepPerQuery = 0;
  std::vector<uint32_t> sleeps;

  bool QueryPerformanceFrequency(int64_t& f) override;
  bool QueryPerformanceCounter(int64_t& c) override;
  uint32_t TickCount() override { return ticks; }
  void Sleep(uint32_t milliseconds) override;

  // Moves both the counter and the tick count on by a number of seconds.
  void Advance(double seconds);
  // The counter reading that lies ticksAhead ticks of rate ticksPerSecond after now.
  int64_t CounterAfterTicks(double ticksAhead, double ticksPerSecond = 60.0) const;
};

}  // namespace qm
