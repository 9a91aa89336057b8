// "report.txt": the run's log file. The game object takes this as its first base so
// that the file is the last thing it closes; everything its teardown prints still
// reaches the file.
#pragma once

#include <fstream>
#include <ostream>
#include <string>

class CReportLog {
 public:
  CReportLog() = default;
  // Puts the log back where it was, then closes the file.
  ~CReportLog();
  CReportLog(const CReportLog&) = delete;
  CReportLog& operator=(const CReportLog&) = delete;

  // Creates or truncates the file and writes firstLine at its top; only then does the
  // log go to it. False, with the log left where it was, when the file cannot be made
  // or that line cannot be written. A file that cannot be made or written (a full
  // disk) is told once on standard error: the log itself cannot tell it.
  bool OpenReport(const std::string& path, const std::string& firstLine);
  void CloseReport();
  bool IsReportOpen() const { return active_; }

 private:
  // A file buffer that tells the first failed write on standard error.
  class CReportBuf : public std::filebuf {
   public:
    std::string Path;
    bool Told = false;
    void TellFailure(int error);

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char_type* s, std::streamsize n) override;
    int sync() override;
  };

  CReportBuf buf_;
  std::ostream file_{&buf_};
  std::ostream* previous_ = nullptr;
  bool active_ = false;
};
