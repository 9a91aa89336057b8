// Reading values out of table records: a missing line or value reads as empty or 0,
// and nothing is read past what the record holds.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace record_values {

// Stand-in for engine/table.h's Split until the table reader lands; replace every
// call with Split then and delete this one. Cuts text at every delimiter byte and
// drops the empty pieces.
inline std::vector<std::string> Split(std::string text, std::string delimiters) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t p = text.find_first_of(delimiters, start);
    const size_t end = p == std::string::npos ? text.size() : p;
    if (end > start) pieces.push_back(text.substr(start, end - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return pieces;
}

// atoi's rules (leading blanks, sign, digits; 0 without digits), but a number too
// large for an int saturates where atoi would be undefined.
inline int ToInt(const std::string& text) {
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > INT_MAX || (errno == ERANGE && v > 0)) return INT_MAX;
  if (v < INT_MIN || (errno == ERANGE && v < 0)) return INT_MIN;
  return static_cast<int>(v);
}

inline const std::string& At(const std::vector<std::string>& items, size_t i) {
  static const std::string kEmpty;
  return i < items.size() ? items[i] : kEmpty;
}

inline int IntAt(const std::vector<std::string>& items, size_t i) { return ToInt(At(items, i)); }

}  // namespace record_values
