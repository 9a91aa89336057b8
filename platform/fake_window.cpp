#include "platform/fake_window.h"

namespace qm {

void FakeWindowSystem::Pump(bool wait) {
  if (!wait) return;
  ++waits;
  if (onWait) onWait();
  if (!Pending()) PostQuitMessage(0);
}

}  // namespace qm
