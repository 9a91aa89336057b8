/*
 * Reads files whole, and replaces them so that a reader sees either the old contents or the new. A
 * write clears leftovers of the same file, fills a locked temporary in the same folder, syncs it
 * and renames it over the target. The lock ties these steps together: a writer holds it until its
 * rename is done, and the clean-up deletes only temporaries it can lock itself.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/log.h"
#include "platform/path.h"

namespace qm {

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, size_t limit) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The error number is passed in before close runs, since close may change errno.
  auto fail = [&](int why) {
    close(fd);
    out.clear();
    errno = why;
    return false;
  };
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  unsigned char chunk[65536];
  // With a limit of 100000, a full first read of 65536 bytes leaves 34464 for the next one to ask
  // for.
  while (out.size() < limit) {
    ssize_t n = read(fd, chunk, std::min(sizeof chunk, limit - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  close(fd);
  return true;
}

namespace {

constexpr char kTempMark[] = ".tmp-";
constexpr size_t kTempLetters = 6;  // mkstemp's XXXXXX

bool IsTempLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One of our own temporaries of the file called base: base + ".tmp-" + six letters.
bool IsTempOf(const std::string& name, const std::string& base) {
  const size_t mark = sizeof kTempMark - 1;
  if (name.size() != base.size() + mark + kTempLetters) return false;
  if (name.compare(0, base.size(), base) != 0) return false;
  if (name.compare(base.size(), mark, kTempMark) != 0) return false;
  for (size_t i = base.size() + mark; i < name.size(); ++i)
    if (!IsTempLetter(name[i])) return false;
  return true;
}

// A writer holds a lock on its temporary until the rename, so a temporary that can
// be locked was left by a write that never finished (a killed game).
void RemoveStaleTemps(int folder, const std::string& folderPath, const std::string& base) {
  // closedir closes the descriptor it was given, so the scan gets a duplicate and folder stays
  // open for the caller.
  int scan = dup(folder);
  if (scan < 0) return;
  DIR* dir = fdopendir(scan);
  if (!dir) {
    close(scan);
    return;
  }
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTempOf(name, base)) continue;
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a pipe
    // that bears such a name.
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (unlinkat(folder, name.c_str(), 0) == 0)
        LogLine("removed an unfinished write: " + folderPath + name);
    }
    close(fd);
  }
  closedir(dir);
}

bool WriteAll(int fd, const char* p, size_t left) {
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that makes no progress would loop for ever, so it counts as an error.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  const std::string folderPath = FolderOf(path);
  const std::string base = path.substr(folderPath.size());
  const int folder =
      open(folderPath.empty() ? "." : folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int folderErrno = errno;
  if (folder >= 0) RemoveStaleTemps(folder, folderPath, base);

  std::string temp = path + kTempMark + std::string(kTempLetters, 'X');
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    LogLine("cannot write " + path + ": " + std::strerror(errno));
    if (folder >= 0) close(folder);
    return false;
  }
  // Held until the rename: the temporary is in use, not stale.
  flock(fd, LOCK_EX | LOCK_NB);
  // The data must be on disk before the rename, or a power loss could leave the new name on a file
  // without its contents.
  bool ok = WriteAll(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
  // mkostemp makes a file only its owner can open; others may read the finished one.
  if (ok) fchmod(fd, 0644);
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  // Kept now because unlink and close may change errno before the log line is made.
  const int savedErrno = errno;
  if (!ok) unlink(temp.c_str());
  close(fd);
  if (!ok) {
    LogLine("cannot write " + path + ": " + std::strerror(savedErrno));
  } else if (folder < 0 || fsync(folder) != 0) {
    // The new file is in place; only whether its name outlives a power loss is in doubt.
    LogLine("wrote " + path +
            " but cannot sync its folder: " + std::strerror(folder < 0 ? folderErrno : errno));
  }
  if (folder >= 0) close(folder);
  return ok;
}

}  // namespace qm
