/*
 * Sends the program's log into a file and reports the first failed write on standard error.
 * OpenReport opens the buffer, proves it with a flushed first line and only then swaps the log
 * stream, keeping the old one in previous_. CloseReport swaps back before it closes the buffer, so
 * the log is not left on a closed file. The buffer overrides let std::filebuf do the work and
 * share the Told flag through TellFailure.
 */
#include "game/report_log.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/log.h"

void CReportLog::CReportBuf::TellFailure(int error) {
  if (Told) return;
  Told = true;
  std::cerr << "cannot write the log file " << Path << ": " << std::strerror(error) << std::endl;
}

CReportLog::CReportBuf::int_type CReportLog::CReportBuf::overflow(int_type c) {
  // Cleared first, so that an error left by an earlier call is not reported as this one; a failure
  // that sets no errno is told as EIO.
  errno = 0;
  const int_type result = std::filebuf::overflow(c);
  if (traits_type::eq_int_type(result, traits_type::eof())) TellFailure(errno ? errno : EIO);
  return result;
}

std::streamsize CReportLog::CReportBuf::xsputn(const char_type* s, std::streamsize n) {
  errno = 0;
  const std::streamsize written = std::filebuf::xsputn(s, n);
  if (written < n) TellFailure(errno ? errno : EIO);
  return written;
}

int CReportLog::CReportBuf::sync() {
  errno = 0;
  const int result = std::filebuf::sync();
  if (result != 0) TellFailure(errno ? errno : EIO);
  return result;
}

CReportLog::~CReportLog() { CloseReport(); }

bool CReportLog::OpenReport(const std::string& path, const std::string& firstLine) {
  CloseReport();
  buf_.Path = path;
  buf_.Told = false;
  file_.clear();
  if (!buf_.open(path, std::ios::out | std::ios::trunc | std::ios::binary)) {
    buf_.Told = true;
    std::cerr << "cannot create the log file " << path << ": " << std::strerror(errno)
              << "; the log stays on standard output" << std::endl;
    return false;
  }
  file_ << firstLine;
  // Without the flush the line could sit in the buffer, and a full disk would show only after the
  // log had moved.
  file_.flush();
  if (!file_) {
    buf_.close();
    return false;
  }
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
  if (buf_.is_open()) buf_.close();
}
