#include "game/report_log.h"

#include "platform/log.h"

CReportLog::~CReportLog() { CloseReport(); }

bool CReportLog::OpenReport(const std::string& path, const std::string& firstLine) {
  CloseReport();
  file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!file_.is_open()) {
    qm::LogLine("the log file " + path + " cannot be created; the log stays where it was");
    return false;
  }
  file_ << firstLine;
  file_.flush();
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
  if (file_.is_open()) file_.close();
}
