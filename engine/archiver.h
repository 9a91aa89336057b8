// The game's data package: a table of named entries followed by their data,
// scrambled with an MT19937 keystream and guarded by a 32-bit sum.
#pragma once

#include <cstdint>
#include <string>

// One file of the package. In a reader, data points into the reader's buffer and
// is not owned; in a writer it is the entry's own copy of the file.
struct ARCHIVE_ENTRY {
  std::string name;
  uint32_t size = 0;
  uint32_t offset = 0;
  unsigned char* data = nullptr;
};
