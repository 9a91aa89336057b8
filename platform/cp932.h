// Shift-JIS (CP932) to UTF-8 at the operating-system boundary: window captions and
// message boxes. The game's own strings stay CP932 bytes everywhere else.
#pragma once

#include <string>

namespace qm {

// Bytes that are not CP932 become '?'; never fails.
std::string Cp932ToUtf8(const std::string& text);

}  // namespace qm
