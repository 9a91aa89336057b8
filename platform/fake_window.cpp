/*
 * Counts each pump, runs the matching test callback and posts quit when a loop would otherwise
 * spin or block forever.
 */
#include "platform/fake_window.h"

namespace qm {

void FakeWindowSystem::Pump(bool wait) {
  if (!wait) {
    ++peeks;
    if (onPeek) onPeek();
    if (peeks >= maxPeeks) PostQuitMessage(0);
    return;
  }
  ++waits;
  if (onWait) onWait();
  if (!Pending()) PostQuitMessage(0);
}

void FakeWindowSystem::PumpFor(uint32_t milliseconds) {
  ++timedWaits;
  if (onTimedWait) onTimedWait(milliseconds);
}

}  // namespace qm
