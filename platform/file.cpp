#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

constexpr int kMaxLinkHops = 40;

// Where a write to path lands. A symbolic link is the player's: it stays, and the file it
// names takes the new bytes (also when that file does not exist yet, as an open would).
bool FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buf[PATH_MAX];
    const ssize_t n = readlink(target.c_str(), buf, sizeof buf);
    if (n < 0) return false;
    if (static_cast<size_t>(n) == sizeof buf) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string next(buf, static_cast<size_t>(n));
    target = next[0] == '/' ? next : FolderOf(target) + next;
  }
  errno = ELOOP;
  return false;
}

// The player's read-only mark is kept for everyone, root included: a clear owner write
// bit refuses the write even where the permission check would let it through.
bool Writable(const std::string& path, const struct stat& st) {
  return (st.st_mode & S_IWUSR) != 0 && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// The new file is the old one to whoever looks: same owner and group as far as the
// writer may give them (root can; a player keeps at least a group it belongs to).
void KeepOwner(int fd, const struct stat& old) {
  if (old.st_uid == geteuid() && old.st_gid == getegid()) return;
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return;
  [[maybe_unused]] const int groupOnly = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  auto refuse = [&path](int why) {
    LogLine("cannot write " + path + ": " + std::strerror(why));
    return false;
  };
  std::string target;
  if (!FollowLinks(path, target)) return refuse(errno);
  const std::string folderPath = FolderOf(target);
  const std::string base = target.substr(folderPath.size());
  const std::string folderName = folderPath.empty() ? "." : folderPath;

  struct stat old;
  const bool replacing = stat(target.c_str(), &old) == 0;
  struct stat folderStat;
  if ((replacing && S_ISREG(old.st_mode) && !Writable(target, old)) ||
      (stat(folderName.c_str(), &folderStat) == 0 && S_ISDIR(folderStat.st_mode) &&
       !Writable(folderName, folderStat))) {
    LogLine("cannot write " + path + ": it is read-only");
    return false;
  }

  const int folder = open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int folderErrno = errno;
  if (folder >= 0) RemoveStaleTemps(folder, folderPath, base);

  std::string temp = target + kTempMark + std::string(kTempLetters, 'X');
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int why = errno;
    if (folder >= 0) close(folder);
    return refuse(why);
  }
  // Held until the rename: the temporary is in use, not stale.
  flock(fd, LOCK_EX | LOCK_NB);
  bool ok = WriteAll(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
  if (ok) {
    if (replacing && S_ISREG(old.st_mode)) {
      KeepOwner(fd, old);
      fchmod(fd, old.st_mode & 07777);
    } else {
      const mode_t mask = umask(022);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
  }
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  const int savedErrno = errno;
  if (!ok) unlink(temp.c_str());
  close(fd);
  if (!ok) {
    if (folder >= 0) close(folder);
    return refuse(savedErrno);
  }
  if (folder < 0 || fsync(folder) != 0) {
    // The new file is in place; only whether its name outlives a power loss is in doubt.
    LogLine("wrote " + path +
            " but cannot sync its folder: " + std::strerror(folder < 0 ? folderErrno : errno));
  }
  if (folder >= 0) close(folder);
  return true;
}

}  // namespace qm
