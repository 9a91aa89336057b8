/*
 * Routes each log line to one of two places: the hold of the calling thread if it has one,
 * otherwise the current stream and, when set, the keeper. The stream and keeper pointers are
 * shared by the whole process and not owned here, so whoever sets one must put the previous one
 * back before the target dies. Held lines reach neither until someone takes them and logs them
 * again.
 */
#include "platform/log.h"

#include <iostream>
#include <set>
#include <sstream>

namespace qm {

static std::ostream* g_log = nullptr;
static std::vector<std::string>* g_keeper = nullptr;
static thread_local LogHold* t_hold = nullptr;

std::ostream& Log() { return g_log ? *g_log : std::cout; }

std::ostream* SetLogStream(std::ostream* stream) {
  std::ostream* previous = g_log;
  g_log = stream;
  return previous;
}

void LogLine(const std::string& line) {
  if (t_hold) {
    t_hold->lines_.push_back(line);
    return;
  }
  Log() << line << std::endl;
  if (g_keeper) g_keeper->push_back(line);
}

void LogLineOnce(const std::string& line) {
  // Bounded, so that endless new bad values cannot grow it: past the bound a line may be
  // told again, which costs a line, not memory.
  constexpr size_t kMaxTold = 256;
  static std::set<std::string> told;
  if (told.count(line)) return;
  if (told.size() >= kMaxTold) told.clear();
  told.insert(line);
  LogLine(line);
}

std::vector<std::string>* KeepLogLines(std::vector<std::string>* keeper) {
  std::vector<std::string>* previous = g_keeper;
  g_keeper = keeper;
  return previous;
}

// Holds nest as a stack: the newest gets the lines, so they must be destroyed in reverse order on
// the thread that made them.
LogHold::LogHold() : previous_(t_hold) { t_hold = this; }

LogHold::~LogHold() { t_hold = previous_; }

std::vector<std::string> LogHold::Take() {
  std::vector<std::string> lines;
  lines.swap(lines_);
  return lines;
}

struct LogCapture::Impl {
  std::ostringstream text;
  std::ostream* previous;
};

LogCapture::LogCapture() : impl_(new Impl{{}, g_log}) { g_log = &impl_->text; }

LogCapture::~LogCapture() {
  g_log = impl_->previous;
  delete impl_;
}

std::string LogCapture::Text() const { return impl_->text.str(); }

}  // namespace qm
