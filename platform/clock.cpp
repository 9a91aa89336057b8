/*
 * Gives the clock two implementations, one reading SDL's timers and one keeping time in plain
 * fields. In the fake, Advance moves counter and ticks together and Sleep goes through it, while
 * scripted readings and stepPerQuery move the counter alone.
 */
#include "platform/clock.h"

#include <SDL2/SDL.h>

#include <cmath>

#include "platform/sdl.h"

namespace qm {

namespace {

class SdlClock : public Clock {
 public:
  SdlClock() { InitSdl(SDL_INIT_TIMER); }
  bool QueryPerformanceFrequency(int64_t& f) override {
    f = static_cast<int64_t>(SDL_GetPerformanceFrequency());
    return f > 0;
  }
  bool QueryPerformanceCounter(int64_t& c) override {
    c = static_cast<int64_t>(SDL_GetPerformanceCounter());
    return true;
  }
  uint32_t TickCount() override { return static_cast<uint32_t>(SDL_GetTicks64()); }
  void Sleep(uint32_t milliseconds) override { SDL_Delay(milliseconds); }
};

}  // namespace

Clock& SystemClock() {
  static SdlClock clock;
  return clock;
}

bool FakeClock::QueryPerformanceFrequency(int64_t& f) {
  f = frequency;
  return hasCounter;
}

bool FakeClock::QueryPerformanceCounter(int64_t& c) {
  if (!hasCounter) return false;
  if (!scriptedCounter.empty()) {
    // The reading is kept as the current counter, so later unscripted queries carry on from the
    // last scripted one.
    counter = scriptedCounter.front();
    scriptedCounter.pop_front();
    c = counter;
    return true;
  }
  c = counter;
  counter += stepPerQuery;
  return true;
}

void FakeClock::Sleep(uint32_t milliseconds) {
  sleeps.push_back(milliseconds);
  Advance(milliseconds / 1000.0);
}

void FakeClock::Advance(double seconds) {
  // At the default frequency 0.016 s adds 96000 counts and 16 ticks; each is rounded on its own.
  counter += static_cast<int64_t>(std::llround(seconds * static_cast<double>(frequency)));
  ticks += static_cast<uint32_t>(std::llround(seconds * 1000.0));
}

int64_t FakeClock::CounterAfterTicks(double ticksAhead, double ticksPerSecond) const {
  return counter + static_cast<int64_t>(
                       std::llround(ticksAhead / ticksPerSecond * static_cast<double>(frequency)));
}

}  // namespace qm
