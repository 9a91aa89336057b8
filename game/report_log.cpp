#include "game/report_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/log.h"

namespace {

// A line of the log is written whole at its flush; a log that is never flushed still
// reaches the disk in pieces of this size.
constexpr size_t kPendingLimit = 4096;

}  // namespace

bool CReportLog::CReportBuf::Open(const std::string& path) {
  Close();
  Path = path;
  failed_ = false;
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

void CReportLog::CReportBuf::Close() {
  sync();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pending_.clear();
}

bool CReportLog::CReportBuf::WriteNow(const std::string& text) {
  if (failed_ || fd_ < 0) {
    std::cerr << text << std::flush;
    return false;
  }
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The line the file did not take, and all that follow, go where they can be seen.
      failed_ = true;
      std::cerr << "cannot write the log file " << Path << ": "
                << std::strerror(n < 0 ? errno : EIO) << "; the log goes on here" << std::endl;
      std::cerr << text << std::flush;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

CReportLog::CReportBuf::int_type CReportLog::CReportBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_ += traits_type::to_char_type(c);
  if (pending_.size() >= kPendingLimit) sync();
  return c;
}

std::streamsize CReportLog::CReportBuf::xsputn(const char_type* s, std::streamsize n) {
  pending_.append(s, static_cast<size_t>(n));
  if (pending_.size() >= kPendingLimit) sync();
  return n;
}

int CReportLog::CReportBuf::sync() {
  if (pending_.empty()) return 0;
  // The stream stays good after a failure: its lines still reach standard error.
  WriteNow(pending_);
  pending_.clear();
  return 0;
}

CReportLog::CReportLog() {
  previousKeeper_ = qm::KeepLogLines(&early_);
  keeping_ = true;
}

CReportLog::~CReportLog() {
  CloseReport();
  StopKeeping();
}

void CReportLog::StopKeeping() {
  if (!keeping_) return;
  // Only a keeper still ours goes back; a later one stays.
  std::vector<std::string>* current = qm::KeepLogLines(previousKeeper_);
  if (current != &early_) qm::KeepLogLines(current);
  keeping_ = false;
  early_.clear();
}

bool CReportLog::OpenReport(const std::string& path, const std::string& firstLine) {
  CloseReport();
  if (!buf_.Open(path)) {
    std::cerr << "cannot create the log file " << path << ": " << std::strerror(errno)
              << "; the log stays on standard output" << std::endl;
    StopKeeping();
    return false;
  }
  file_.clear();
  if (!buf_.WriteNow(firstLine)) {
    buf_.Close();
    StopKeeping();
    return false;
  }
  // What the start told before the file existed (a missing package, a damaged
  // setting) belongs in it too, right after the build line.
  std::string early;
  for (const std::string& line : early_) early += line + "\n";
  StopKeeping();
  if (!early.empty()) buf_.WriteNow(early);
  previous_ = qm::SetLogStream(&file_);
  active_ = true;
  return true;
}

void CReportLog::CloseReport() {
  if (active_) {
    // Only a log still pointing at the file goes back; a later redirection stays.
    std::ostream* current = qm::SetLogStream(previous_);
    if (current != &file_) qm::SetLogStream(current);
    active_ = false;
  }
  if (buf_.IsOpen()) buf_.Close();
}
