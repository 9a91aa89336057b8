/*
 * Reports a broken invariant to standard error first and then to the log, and ends the process
 * with abort, so control never returns to the caller.
 */
#include "engine/assertion.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/log.h"

namespace qm {

void AssertionFailed(const char* expression, const char* module, int line) {
  std::string message = std::string("Assertion failed: ") + expression + ", file " + module +
                        ", line " + std::to_string(line);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  LogLine(message);
  std::abort();
}

}  // namespace qm
