#include "base/format_fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

TEST(AppendFixed3, ThreeDecimalsRounded) {
  struct Case {
    double value;
    const char* text;
  };
  // The sign survives rounding to zero, so -0.0004 gives "-0.000". For apparent halves the stored
  // double decides, not the decimal text.
  const Case kCases[] = {
      {12.7, "12.700"},  {3.81, "3.810"},
      {-0.5, "-0.500"},  {0.0006, "0.001"},
      {0.0004, "0.000"}, {-0.0004, "-0.000"},
      {0.0, "0.000"},    {-0.0, "-0.000"},
      {5.0, "5.000"},    {2.25, "2.250"},
      {-1.6, "-1.600"},  {0.0005, "0.001"},
      {0.0015, "0.002"}, {1e20, "100000000000000000000.000"},
      {2.0005, "2.001"},  // 2.0005 is stored a little above the half
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Fixed3(c.value), c.text);
  }
}

TEST(AppendFixed3, AgreesWithPrintf) {
  std::mt19937_64 random(3);
  // The largest double has 309 digits before the point; with sign, point, decimals and terminator
  // it needs 314 bytes at most.
  char expected[400];
  for (int round = 0; round < 200000; ++round) {
    double value;
    switch (round % 3) {
    case 0:  // holes on a fine grid, where halves are common
      // Whole steps from -1000000 to 1000000 times 0.0005 span -500 to 500; odd steps land near a
      // half, such as 3 * 0.0005 = 0.0015.
      value = static_cast<double>(static_cast<int64_t>(random() % 2000001) -
                                  1000000) *
              0.0005;
      break;
    case 1:
      value = std::uniform_real_distribution<double>(-1e6, 1e6)(random);
      break;
    default: {  // any bit pattern that is finite
      const uint64_t bits = random();
      // Copies the bits unchanged into the double; infinities and NaNs are then replaced by 1.0.
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) {
        value = 1.0;
      }
    }
    }
    std::snprintf(expected, sizeof expected, "%.3f", value);
    ASSERT_EQ(Fixed3(value), expected) << value;
  }
  std::snprintf(expected, sizeof expected, "%.3f",
                std::numeric_limits<double>::max());
  EXPECT_EQ(Fixed3(std::numeric_limits<double>::max()), expected);
}

TEST(AppendInteger, Signed) {
  std::string text;
  AppendInteger(-1, &text);
  AppendInteger(0, &text);
  AppendInteger(2147483647, &text);
  // The three results run together as "-1", "0" and "2147483647", since nothing is cleared between
  // calls.
  EXPECT_EQ(text, "-102147483647");
}

}  // namespace
