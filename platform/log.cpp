/*
 * Holds one global stream pointer, where null stands for standard output. A capture saves that
 * pointer and puts it back when destroyed, so nested captures must end in the reverse order of
 * their creation.
 */
#include "platform/log.h"

#include <iostream>
#include <sstream>

namespace qm {

static std::ostream* g_log = nullptr;

std::ostream& Log() { return g_log ? *g_log : std::cout; }

std::ostream* SetLogStream(std::ostream* stream) {
  std::ostream* previous = g_log;
  g_log = stream;
  return previous;
}

void LogLine(const std::string& line) { Log() << line << std::endl; }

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
