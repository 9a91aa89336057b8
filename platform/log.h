// The game's log. Everything the game prints goes through this stream: standard
// output at first, report.txt once the game object switches it, and a string in
// tests that want to read what was printed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qm {

std::ostream& Log();

// Sends the log to stream (not owned) from now on; null returns it to standard output.
// Returns the stream it replaced (null: standard output), so that it can be put back.
std::ostream* SetLogStream(std::ostream* stream);

// One line, flushed.
void LogLine(const std::string& line);
// As LogLine, the first time this exact line is told in the run: for a complaint that
// every later reading of the same bad value would repeat.
void LogLineOnce(const std::string& line);

// While a keeper is set, every LogLine is also appended to it (the game start keeps
// what it tells before its log file exists, to write it there once it does). Returns
// the keeper it replaced.
std::vector<std::string>* KeepLogLines(std::vector<std::string>* keeper);

// Keeps the lines that LogLine is given on the thread that made it, for the life of the
// object, instead of sending them: work done on a helper thread hands its lines to the
// thread that reports that work, which logs them in the order the work was asked for.
class LogHold {
 public:
  LogHold();
  ~LogHold();
  LogHold(const LogHold&) = delete;
  LogHold& operator=(const LogHold&) = delete;
  // The lines held so far, oldest first; the hold is then empty.
  std::vector<std::string> Take();

 private:
  friend void LogLine(const std::string& line);
  std::vector<std::string> lines_;
  LogHold* previous_;
};

// Sends the log to a string for the life of the object (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::string Text() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace qm
