// Whole numbers from floating-point values that data supplied. Converting a value
// outside an integer type's range is undefined, so every such conversion of a value
// read from a file, or computed from one, goes through here.
#pragma once

#include <limits>

namespace qm {

// Toward zero, as a cast; a value beyond Int's range stops at that end, and one that
// is not a number gives 0.
template <class Int = int>
constexpr Int TruncSaturating(double v) {
  if (v != v) return 0;
  if (v >= static_cast<double>(std::numeric_limits<Int>::max()))
    return std::numeric_limits<Int>::max();
  if (v <= static_cast<double>(std::numeric_limits<Int>::min()))
    return std::numeric_limits<Int>::min();
  return static_cast<Int>(v);
}

}  // namespace qm
