#include "base/decimal.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The double nearest the decimal text [first, last), which the grammar
// has checked. Where the standard library's from_chars reads no floating
// point (the page's WebAssembly build), strtod gives the same correctly
// rounded value: that build has only the C locale.
std::errc ReadDouble(const char* first, const char* last, double* value) {
#if defined(__cpp_lib_to_chars)
  const auto [ptr, ec] =
      std::from_chars(first, last, *value, std::chars_format::general);
  return ptr != last && ec == std::errc() ? std::errc::invalid_argument : ec;
#else
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(text.c_str(), &end);
  if (errno == ERANGE) {
    return std::errc::result_out_of_range;
  }
  return end != text.c_str() + text.size() ? std::errc::invalid_argument
                                           : std::errc();
#endif
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipCSpace(std::string_view text, size_t i) {
  while (i < text.size() && IsCSpace(text[i])) {
    ++i;
  }
  return i;
}

size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) {
    ++i;
  }
  return i;
}

// Plain digit runs are the common case in drill files: up to 15 significant
// digits fit a double exactly, so the conversion is exact without the
// general algorithm.
constexpr size_t kExactDigits = 15;

bool ReadExactInteger(std::string_view digits, double* value) {
  if (digits.size() > kExactDigits) {
    return false;
  }
  int64_t n = 0;
  for (char c : digits) {
    n = n * 10 + (c - '0');
  }
  *value = static_cast<double>(n);
  return true;
}

// When std::from_chars reports a result out of range it leaves the value
// alone; strtod gives +-HUGE_VAL for overflow and +-0 for underflow. The
// decimal exponent of the leading significant digit tells the two apart;
// out-of-range values are hundreds of decades away from 1, so a saturated
// exponent is precise enough.
double OutOfRangeValue(std::string_view mantissa, long exponent) {
  long lead = 0;  // decimal exponent of the first significant digit
  size_t point = mantissa.find('.');
  if (point == std::string_view::npos) {
    point = mantissa.size();
  }
  size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) {
    return 0.0;
  }
  lead = first < point ? static_cast<long>(point - first) - 1
                       : -static_cast<long>(first - point);
  return lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

long ReadSaturatedExponent(std::string_view digits) {
  constexpr long kLimit = 1000000000L;
  long e = 0;
  for (char c : digits) {
    e = e * 10 + (c - '0');
    if (e > kLimit) {
      return kLimit;
    }
  }
  return e;
}

}  // namespace

size_t ReadDecimal(std::string_view text, double* value) {
  // Plain digit runs, as drill files write coordinates, take one pass.
  {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative || (!text.empty() && text[0] == '+')) {
      i = 1;
    }
    const size_t digits_begin = i;
    int64_t n = 0;
    while (i < text.size() && i - digits_begin < kExactDigits &&
           IsDigit(text[i])) {
      n = n * 10 + (text[i] - '0');
      ++i;
    }
    if (i > digits_begin &&
        (i == text.size() || (!IsDigit(text[i]) && text[i] != '.' &&
                              text[i] != 'e' && text[i] != 'E'))) {
      const double magnitude = static_cast<double>(n);
      *value = negative ? -magnitude : magnitude;
      return i;
    }
  }
  size_t i = SkipCSpace(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t mantissa_begin = i;
  const size_t int_end = SkipDigits(text, i);
  size_t mantissa_end = int_end;
  bool has_point = false;
  if (mantissa_end < text.size() && text[mantissa_end] == '.') {
    has_point = true;
    mantissa_end = SkipDigits(text, mantissa_end + 1);
  }
  if (mantissa_end - mantissa_begin == (has_point ? 1u : 0u)) {
    return 0;  // no digit at all: "", "+", ".", "-."
  }
  size_t end = mantissa_end;
  long exponent = 0;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t e = end + 1;
    bool exponent_negative = false;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) {
      exponent_negative = text[e] == '-';
      ++e;
    }
    const size_t exponent_end = SkipDigits(text, e);
    if (exponent_end > e) {
      exponent = ReadSaturatedExponent(text.substr(e, exponent_end - e));
      if (exponent_negative) {
        exponent = -exponent;
      }
      end = exponent_end;
    }
  }

  double magnitude = 0.0;
  const bool plain_integer = !has_point && end == int_end;
  if (!plain_integer ||
      !ReadExactInteger(text.substr(mantissa_begin, int_end - mantissa_begin),
                        &magnitude)) {
    // The sign is handled here, not by from_chars, because from_chars
    // refuses a leading '+'.
    const char* first = text.data() + mantissa_begin;
    const char* last = text.data() + end;
    const std::errc ec = ReadDouble(first, last, &magnitude);
    if (ec == std::errc::result_out_of_range) {
      magnitude = OutOfRangeValue(
          text.substr(mantissa_begin, mantissa_end - mantissa_begin), exponent);
    } else if (ec != std::errc()) {
      return 0;  // cannot happen for text that passed the grammar above
    }
  }
  *value = negative ? -magnitude : magnitude;
  return end;
}

double DecimalOrZero(std::string_view text) {
  double value = 0.0;
  ReadDecimal(text, &value);
  return value;
}

int32_t ReadToolNumber(std::string_view text) {
  constexpr uint64_t kMax = 0xFFFFFFFFu;
  size_t i = SkipCSpace(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint64_t n = 0;
  bool saturated = false;
  const size_t digits_begin = i;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (!saturated) {
      n = n * 10 + static_cast<uint64_t>(text[i] - '0');
      saturated = n > kMax;
    }
  }
  if (i == digits_begin) {
    return 0;
  }
  uint32_t bits = saturated ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
  if (negative && !saturated) {
    bits = 0u - bits;  // unsigned negation wraps modulo 2^32, as strtoul's
  }
  // Same bits as a signed 32-bit integer, without relying on the
  // implementation-defined narrowing conversion.
  return bits <= 0x7FFFFFFFu
             ? static_cast<int32_t>(bits)
             : static_cast<int32_t>(static_cast<int64_t>(bits) - 0x100000000);
}
