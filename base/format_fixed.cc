#include "base/format_fixed.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Holes are written by the million: most values take an exact integer
// path instead of the general conversion. A double is m * 2^e with an
// integer m below 2^53; for |value| < 2^53, e <= 0 and m * 1000 < 2^63, so
// value * 1000 is the integer m * 1000 shifted right by -e bits, and the
// bits shifted out decide the rounding exactly, ties going to even as
// printf's do.
bool ScaledThousandths(double value, uint64_t* thousandths) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int exponent_field = static_cast<int>((bits >> 52) & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mantissa;
  int shift;  // value = mantissa * 2^-shift
  if (exponent_field == 0) {
    mantissa = fraction;
    shift = 1074;
  } else {
    mantissa = fraction | (uint64_t{1} << 52);
    shift = 1075 - exponent_field;
  }
  if (shift < 0 || exponent_field == 0x7ff) {
    return false;  // |value| >= 2^53, or not finite
  }
  const uint64_t product = mantissa * 1000;
  if (shift == 0) {
    *thousandths = product;
    return true;
  }
  if (shift >= 64) {
    *thousandths = 0;  // product < 2^63 <= half of 2^shift
    return true;
  }
  uint64_t quotient = product >> shift;
  const uint64_t remainder = product & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) {
    ++quotient;
  }
  *thousandths = quotient;
  return true;
}

// Two digits at a time from a table, for the integer part.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "74757677787980818283848586878889909192939495969798"
    "99";

char* WriteUnsigned(uint64_t value, char* out) {
  char digits[20];
  char* end = digits + sizeof digits;
  char* p = end;
  while (value >= 100) {
    const unsigned pair = static_cast<unsigned>(value % 100) * 2;
    value /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (value >= 10) {
    const unsigned pair = static_cast<unsigned>(value) * 2;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  const size_t length = static_cast<size_t>(end - p);
  std::memcpy(out, p, length);
  return out + length;
}

}  // namespace

char* WriteFixed3(double value, char* out) {
  uint64_t thousandths;
  if (!ScaledThousandths(value, &thousandths)) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(out, out + kMaxFixed3Size, value,
                         std::chars_format::fixed, 3)
        .ptr;
#else
    // Where to_chars writes no floating point (the page's WebAssembly
    // build), printf gives the same correctly rounded digits.
    char text[kMaxFixed3Size + 1];
    const int size = std::snprintf(text, sizeof text, "%.3f", value);
    std::memcpy(out, text, static_cast<size_t>(size));
    return out + size;
#endif
  }
  if (std::signbit(value)) {
    *out++ = '-';
  }
  out = WriteUnsigned(thousandths / 1000, out);
  const unsigned decimals = static_cast<unsigned>(thousandths % 1000);
  const unsigned pair = decimals % 100 * 2;
  out[0] = '.';
  out[1] = static_cast<char>('0' + decimals / 100);
  out[2] = kDigitPairs[pair];
  out[3] = kDigitPairs[pair + 1];
  return out + 4;
}

char* WriteInteger(long value, char* out) {
  return std::to_chars(out, out + 24, value).ptr;
}

void AppendFixed3(double value, std::string* out) {
  char text[kMaxFixed3Size];
  out->append(text, WriteFixed3(value, text));
}

void AppendInteger(long value, std::string* out) {
  char text[24];
  out->append(text, WriteInteger(value, text));
}

std::string Fixed3(double value) {
  std::string text;
  AppendFixed3(value, &text);
  return text;
}
