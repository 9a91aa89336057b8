// The game's log. Everything the game prints goes through this stream: standard
// output at first, report.txt once the game object switches it, and a string in
// tests that want to read what was printed.
#pragma once

#include <ostream>
#include <string>

namespace qm {

std::ostream& Log();

// Sends the log to stream (not owned) from now on; null returns it to standard output.
// Returns the stream it replaced (null: standard output), so that it can be put back.
std::ostream* SetLogStream(std::ostream* stream);

// One line, flushed.
void LogLine(const std::string& line);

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
