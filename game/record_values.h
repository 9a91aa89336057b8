// Reading values out of table records: a missing line or value reads as empty or 0,
// and nothing is read past what the record holds.
#pragma once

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

}  // namespace record_values
