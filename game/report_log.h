// "report.txt": the run's log file. The game object takes this as its first base so
// that the file is the last thing it closes; everything its teardown prints still
// reaches the file, and what its start tells before the file exists reaches it too.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

class CReportLog {
 public:
  // Keeps the log lines told from here on until the file is open.
  CReportLog();
  // Puts the log back where it was, then closes the file.
  ~CReportLog();
  CReportLog(const CReportLog&) = delete;
  CReportLog& operator=(const CReportLog&) = delete;

  // Creates or truncates the file and writes firstLine at its top, then the log lines
  // told since construction; only then does the log go to it. False, with the log left
  // where it was, when the file cannot be made or that line cannot be written. A file
  // that cannot be made or written is told on standard error (the log itself cannot
  // tell it), and once the file stops taking lines (a full disk) every later line goes
  // to standard error instead.
  bool OpenReport(const std::string& path, const std::string& firstLine);
  void CloseReport();
  bool IsReportOpen() const { return active_; }

 private:
  // The file's bytes, written as each line is flushed; standard error's once a write
  // to the file has failed.
  class CReportBuf : public std::streambuf {
   public:
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // False, told on standard error, when the file did not take all of text.
    bool WriteNow(const std::string& text);

    std::string Path;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char_type* s, std::streamsize n) override;
    int sync() override;

   private:
    int fd_ = -1;
    bool failed_ = false;
    std::string pending_;
  };

  void StopKeeping();

  CReportBuf buf_;
  std::ostream file_{&buf_};
  std::ostream* previous_ = nullptr;
  bool active_ = false;
  std::vector<std::string> early_;
  std::vector<std::string>* previousKeeper_ = nullptr;
  bool keeping_ = false;
};
