// The window icon "exe.ico", read as the engine reads it before making the window.
#include <cstdint>

#include "platform/icon.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteGameFile("exe.ico", data, size);
  qm::Image icon;
  if (qm::LoadIconFile(fuzz::GameDir() + "exe.ico", icon) &&
      icon.pixels.size() != static_cast<size_t>(icon.width) * icon.height)
    __builtin_trap();
  return 0;
}
