/*
 * Checks a conversion from double to integer that drops the fraction and holds values out of range
 * at the nearest limit, where a plain cast would be undefined.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// The .5 cases sit just past the int32 limits: 2147483647.5 truncates to INT32_MAX itself. NaN has
// no nearest limit and gives 0.
TEST(TruncSaturating, TowardZeroAndHeldAtTheEnds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    int32_t asInt;
    int64_t asInt64;
  } cases[] = {
      {1.9, 1, 1},
      {-1.9, -1, -1},
      {3e9, INT32_MAX, 3000000000},
      {-3e9, INT32_MIN, -3000000000},
      {2147483647.5, INT32_MAX, 2147483647},
      {-2147483648.5, INT32_MIN, -2147483648},
      {9.3e18, INT32_MAX, INT64_MAX},
      {-9.3e18, INT32_MIN, INT64_MIN},
      {kInf, INT32_MAX, INT64_MAX},
      {-kInf, INT32_MIN, INT64_MIN},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qm::TruncSaturating(c.v), c.asInt) << c.v;
    EXPECT_EQ(qm::TruncSaturating<int64_t>(c.v), c.asInt64) << c.v;
  }
  EXPECT_EQ(qm::TruncSaturating<int16_t>(40000.0), INT16_MAX);
  EXPECT_EQ(qm::TruncSaturating<uint32_t>(-5.0), 0u);
}

}  // namespace
