// Checks on the engine's own invariants. They stay on in every build: a pool or a
// package layout that has gone wrong must stop the program before it corrupts more.
#pragma once

namespace qm {

// Writes "Assertion failed: <expression>, file <module>, line <line>" to standard error
// and to the log, then aborts.
[[noreturn]] void AssertionFailed(const char* expression, const char* module, int line);

}  // namespace qm

// text is the expression as the message shows it; module names the source module.
#define QM_ASSERT(condition, text, module) \
  ((condition) ? static_cast<void>(0) : ::qm::AssertionFailed(text, module, __LINE__))
