// Whole-file reads and safe whole-file writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// Reads a whole file, or no more than its first limit bytes. False (and out left
// empty) when it cannot be opened or read, with errno telling why; a folder is not a
// file (EISDIR).
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out,
                   size_t limit = SIZE_MAX);

// Writes data to a temporary file beside path (path + ".tmp-" + six letters), syncs
// it to disk, renames it over path and syncs the folder. On any failure the temporary
// file is removed, the old file is left whole, one line goes to the log and the
// result is false. Temporaries of path left by a write that never finished (the
// game was killed) are removed first; nothing else is touched.
//
// What the player set up is kept. A symbolic link stays: the file it names is the one
// replaced. A file or folder the player may not write is refused: its owner's write
// bit is clear (read-only, for root too, who may write anything) or the writer lacks
// the write permission. Otherwise the new file takes the old one's permission bits,
// and its owner and group as far as the writer may give them; a new file gets 0666
// less the umask, as an ordinary open would make it.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
inline bool WriteFileAtomic(const std::string& path, const std::string& data) {
  return WriteFileAtomic(path, data.data(), data.size());
}

}  // namespace qm
