#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/log.h"

namespace qm {

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, size_t limit) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  unsigned char chunk[65536];
  while (out.size() < limit) {
    ssize_t n = read(fd, chunk, std::min(sizeof chunk, limit - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  close(fd);
  return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    LogLine("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  int savedErrno = errno;
  if (ok && fsync(fd) != 0) ok = false, savedErrno = errno;
  if (ok) fchmod(fd, 0644);
  if (close(fd) != 0 && ok) ok = false, savedErrno = errno;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false, savedErrno = errno;
  if (!ok) {
    unlink(temp.c_str());
    LogLine("cannot write " + path + ": " + std::strerror(savedErrno));
  }
  return ok;
}

}  // namespace qm
