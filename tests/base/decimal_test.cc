/*
 * Checks the number readers against fixed tables and against strtod. ReadDecimal returns how many
 * characters it used and stores a value only if that count is not zero; DecimalOrZero gives just
 * the value, with zero for no number. ReadToolNumber is held to the wrapping and saturation of a
 * 32-bit strtoul whose result is read as signed.
 */
#include "base/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

TEST(ReadDecimal, Grammar) {
  struct Case {
    const char* text;
    size_t used;
    double value;
  };
  // The count includes leading white space and the sign, and stops at the first character that
  // can't continue the number: "1e3Y" uses 3, while "1e+" falls back to the 1 alone.
  const Case kCases[] = {
      {"012700", 6, 12700.0},
      {"12.700", 6, 12.7},
      {"-.5", 3, -0.5},
      {"+3", 2, 3.0},
      {"5.", 2, 5.0},
      {" \t\n\v\f\r7", 7, 7.0},  // strtod's white space, all six
      {"1e3Y", 3, 1000.0},
      {"1E-2", 4, 0.01},
      {"1e", 1, 1.0},   // an exponent needs a digit
      {"1e+", 1, 1.0},  // ... also after its sign
      {"2.5e-x", 3, 2.5},
      {"INF", 0, 0.0},  // words are not numbers
      {"nan", 0, 0.0},
      {"0x10", 1, 0.0},  // no hex floats
      {".", 0, 0.0},
      {"-", 0, 0.0},
      {"+.e1", 0, 0.0},
      {"", 0, 0.0},
      {"- 1", 0, 0.0},  // no space between sign and digits
      {"1,5", 1, 1.0},  // never the locale's decimal comma
      {"-0", 2, -0.0},
      {"000000000000000000001", 21, 1.0},
      {"123456789012345678", 18, 123456789012345678.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // A value no case produces, so a write on failure would be noticed.
    double value = -99.0;
    EXPECT_EQ(ReadDecimal(c.text, &value), c.used);
    if (c.used != 0) {
      EXPECT_EQ(value, c.value);
      // -0.0 == 0.0 holds, so only the sign bit tells them apart.
      EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    } else {
      EXPECT_EQ(value, -99.0);  // untouched
    }
  }
}

TEST(ReadDecimal, OutOfRangeSaturatesLikeStrtod) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;
  };
  // Covers overflow, underflow and exponents too long for a 32-bit integer. A zero stays zero
  // under a huge exponent, and 123456e-330 is about 1.2e-325, less than half the smallest double
  // above zero, so it rounds to zero.
  const Case kCases[] = {
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e99999999999999999999", inf},
      {"0.00001e-999", 0.0},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"0e999999", 0.0},
      {"123456e-330", 0.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    double value = 7.0;
    EXPECT_GT(ReadDecimal(c.text, &value), 0u);
    // The size comes from strtod; the table's own value is used only for the sign below.
    EXPECT_EQ(value, std::strtod(c.text, nullptr));
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
  }
}

TEST(ReadDecimal, DecimalOrZeroGivesZeroForNoNumber) {
  EXPECT_EQ(DecimalOrZero("abc"), 0.0);
  EXPECT_EQ(DecimalOrZero("XINF"), 0.0);
  EXPECT_EQ(DecimalOrZero("0.01"), 0.01);
}

// strtod is the definition of the rounding; the process runs in the "C"
// locale, so it agrees with the grammar wherever the grammar accepts.
TEST(ReadDecimal, AgreesWithStrtodOnRandomText) {
  std::mt19937 random(20261222);
  // Extra zeros make leading and trailing zeros common. There is no x, i or n, so strtod can't
  // meet the hex numbers, infinities or NaNs that the grammar rejects.
  const std::string kAlphabet = "0123456789000.-+eE Y";
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      text += kAlphabet[random() % kAlphabet.size()];
    }
    SCOPED_TRACE(text);
    double value = 0.0;
    const size_t used = ReadDecimal(text, &value);
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    const size_t expected_used =
        end == text.c_str() ? 0 : static_cast<size_t>(end - text.c_str());
    ASSERT_EQ(used, expected_used);
    if (used != 0) {
      ASSERT_EQ(value, expected);
      ASSERT_EQ(std::signbit(value), std::signbit(expected));
    }
  }
}

// Up to 6 digits before the point and 40 after it far exceed the 17 that identify a double, so
// digits deep in the tail can still decide the rounding.
TEST(ReadDecimal, LongDigitRunsRoundCorrectly) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text = std::to_string(random() % 1000000);
    text += '.';
    const int digits = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < digits; ++i) {
      text += static_cast<char>('0' + random() % 10);
    }
    SCOPED_TRACE(text);
    double value = 0.0;
    ASSERT_EQ(ReadDecimal(text, &value), text.size());
    ASSERT_EQ(value, std::strtod(text.c_str(), nullptr));
  }
}

TEST(ReadToolNumber, FollowsThirtyTwoBitStrtoul) {
  struct Case {
    const char* text;
    int32_t tool;
  };
  // The text is read as unsigned and then taken as signed: 2147483648 is 2^31 and becomes the
  // lowest int32, written as a difference because its positive part doesn't fit an int. A minus
  // negates modulo 2^32, so -4294967295 gives 1, but a number beyond the range saturates first and
  // gives -1 with either sign.
  const Case kCases[] = {
      {"1", 1},
      {"01C0.8", 1},
      {"007", 7},
      {"", 0},
      {"Z", 0},  // INCH,TZ selects tool 0
      {" 12", 12},
      {"+5", 5},
      {"-1", -1},
      {"-0", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},
      {"4294967295", -1},
      {"4294967296", -1},  // saturates
      {"99999999999", -1},
      {"-4294967295", 1},  // negated modulo 2^32
      {"-99999999999", -1},
      {"10950", 10950},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadToolNumber(c.text), c.tool);
  }
}

}  // namespace
