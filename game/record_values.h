// Reading values out of table records: a missing line or value reads as empty or 0,
// and nothing is read past what the record holds.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/table.h"

namespace record_values {

inline const std::string& At(const std::vector<std::string>& items, size_t i) {
  static const std::string kEmpty;
  return i < items.size() ? items[i] : kEmpty;
}

inline int IntAt(const std::vector<std::string>& items, size_t i) {
  return qm::AtoiSaturating(At(items, i));
}

// atof's rules; a value a float cannot hold saturates, and one that is not a number
// (nan) reads as 0.
inline float FloatAt(const std::vector<std::string>& items, size_t i) {
  const double v = std::strtod(At(items, i).c_str(), nullptr);
  if (std::isnan(v)) return 0.0f;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

}  // namespace record_values
