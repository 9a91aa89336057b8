// Whole-file reads and safe whole-file writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// Reads a whole file, or no more than its first limit bytes. False (and out left
// empty) when it cannot be opened or read; a folder is not a file.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out,
                   size_t limit = SIZE_MAX);

// Writes data to a temporary file beside path, flushes it to disk, then renames it
// over path. On any failure the temporary file is removed, the old file is left
// whole, one line goes to the log and the result is false.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
inline bool WriteFileAtomic(const std::string& path, const std::string& data) {
  return WriteFileAtomic(path, data.data(), data.size());
}

}  // namespace qm
