/*
 * Turns the text of units lines, comments and coordinate words into units, digit counts and
 * values. Text flows through small scanners that move an index over a view, and a declaration is
 * returned only when its required parts parse, otherwise nothing. The resulting zero mode and
 * digit counts form the CoordinateFormat by which ReadCoordinate places the implied point. No
 * state is kept between calls, so which declaration wins across several lines is for the caller to
 * decide.
 */
#include "drill/excellon_format.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "base/decimal.h"
#include "drill/plain_line.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The cast matters: toupper is undefined for a negative char other than EOF, which bytes above 127
// can be where char is signed.
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Finds `word` in `text` ignoring case; npos when absent.
size_t FindNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) {
    return std::string_view::npos;
  }
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && Upper(text[i + k]) == word[k]) {
      ++k;
    }
    if (k == word.size()) {
      return i;
    }
  }
  return std::string_view::npos;
}

size_t SkipSpaces(std::string_view text, size_t i) {
  while (i < text.size() && IsCSpace(text[i])) {
    ++i;
  }
  return i;
}

// A single digit count, 0 to 9: more would exceed what a double holds.
bool ReadDigitCount(std::string_view text, size_t* i, int* count) {
  if (*i >= text.size() || !IsDigit(text[*i])) {
    return false;
  }
  *count = text[*i] - '0';
  ++*i;
  // A second digit makes the count invalid, so "12:4" is refused. The index and count have changed
  // by then, and callers drop both on false.
  return *i >= text.size() || !IsDigit(text[*i]);
}

// "m<separator>n" at text[i], spaces allowed around the separator.
std::optional<NumberFormat> ReadDigitPair(std::string_view text, size_t i,
                                          char separator) {
  NumberFormat format;
  i = SkipSpaces(text, i);
  if (!ReadDigitCount(text, &i, &format.integers)) {
    return std::nullopt;
  }
  i = SkipSpaces(text, i);
  if (i >= text.size() || text[i] != separator) {
    return std::nullopt;
  }
  i = SkipSpaces(text, i + 1);
  if (!ReadDigitCount(text, &i, &format.decimals)) {
    return std::nullopt;
  }
  // What follows the second count is not examined, which lets "2.4 / Absolute" pass.
  return format;
}

// A digit pattern such as "000.000" or "00.0000".
std::optional<NumberFormat> ReadDigitPattern(std::string_view token) {
  const size_t point = token.find('.');
  if (point == std::string_view::npos || token.size() < 2) {
    return std::nullopt;
  }
  // A second point fails here too, since only the first one is exempt from being '0'.
  for (size_t i = 0; i < token.size(); ++i) {
    if (i != point && token[i] != '0') {
      return std::nullopt;
    }
  }
  NumberFormat format;
  // For "00.0000" the point is at index 2 and the size is 7, giving 2 integers and 7 - 2 - 1 = 4
  // decimals.
  format.integers = static_cast<int>(point);
  format.decimals = static_cast<int>(token.size() - point - 1);
  if (format.integers > 9 || format.decimals > 9) {
    return std::nullopt;
  }
  return format;
}

// Matches whole words in upper case only; a longer word that merely begins with INCH is no unit.
std::optional<LengthUnit> UnitWord(std::string_view head) {
  if (head == "METRIC" || head == "M71") {
    return UNIT_MM;
  }
  if (head == "INCH" || head == "M72") {
    return UNIT_INCH;
  }
  return std::nullopt;
}

}  // namespace

NumberFormat DefaultFormat(LengthUnit unit) {
  NumberFormat format;
  format.integers = unit == UNIT_INCH ? 2 : 3;
  format.decimals = unit == UNIT_INCH ? 4 : 3;
  return format;
}

std::optional<UnitsDeclaration> ReadUnitsLine(std::string_view text) {
  const size_t comma = text.find(',');
  UnitsDeclaration declaration;
  // With no comma, comma is npos and substr takes the whole text.
  declaration.unit = UnitWord(TrimSpace(text.substr(0, comma)));
  if (!declaration.unit) {
    return std::nullopt;
  }
  std::string_view rest =
      comma == std::string_view::npos ? std::string_view() : text.substr(comma);
  // At the top of each pass rest is empty or starts with a comma, so removing one character is
  // valid. "METRIC,TZ,000.000" yields TZ, then 3.3. Tokens that fit nothing are skipped, and a
  // repeated kind overwrites the earlier one.
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the ','
    const size_t next = rest.find(',');
    const std::string_view token = TrimSpace(rest.substr(0, next));
    rest =
        next == std::string_view::npos ? std::string_view() : rest.substr(next);
    if (token == "LZ") {
      declaration.zeros = ZEROS_LEADING_KEPT;
    } else if (token == "TZ") {
      declaration.zeros = ZEROS_TRAILING_KEPT;
    } else if (const std::optional<NumberFormat> format =
                   ReadDigitPattern(token)) {
      declaration.format = *format;
    }
  }
  return declaration;
}

namespace {

std::optional<FormatDeclaration> Declared(std::optional<NumberFormat> format,
                                          FormatSource source) {
  if (!format) {
    return std::nullopt;
  }
  return FormatDeclaration{*format, source};
}

}  // namespace

std::optional<FormatDeclaration> ReadFormatComment(std::string_view comment) {
  const std::string_view text = TrimSpace(comment);
  // Looked for first because the word contains FORMAT. Once it is found, a malformed value ends
  // the search instead of trying the other forms.
  const size_t file_format = FindNoCase(text, "FILE_FORMAT");
  if (file_format != std::string_view::npos) {
    // 11 is the length of "FILE_FORMAT"; likewise 8 below is that of "FORMAT={" and 6 that of
    // "FORMAT".
    const size_t equals = SkipSpaces(text, file_format + 11);
    if (equals >= text.size() || text[equals] != '=') {
      return std::nullopt;
    }
    return Declared(ReadDigitPair(text, equals + 1, ':'), FORMAT_FILE_FORMAT);
  }
  const size_t braced = FindNoCase(text, "FORMAT={");
  if (braced != std::string_view::npos) {
    return Declared(ReadDigitPair(text, braced + 8, ':'),
                    FORMAT_BRACED_COMMENT);
  }
  // Mentor and VeriBest banners: "Format  : 2.4 / Absolute / Inch / ...".
  if (FindNoCase(text, "FORMAT") == 0) {
    const size_t colon = SkipSpaces(text, 6);
    if (colon < text.size() && text[colon] == ':') {
      return Declared(ReadDigitPair(text, colon + 1, '.'),
                      FORMAT_BANNER_COMMENT);
    }
  }
  return std::nullopt;
}

std::optional<LengthUnit> ReadHoleSizeUnit(std::string_view comment) {
  const size_t hole_size = FindNoCase(comment, "HOLESIZE");
  if (hole_size == std::string_view::npos) {
    return std::nullopt;
  }
  // Only text from HOLESIZE onward counts; a unit named before it is ignored.
  const std::string_view rest = comment.substr(hole_size);
  // Mils are thousandths of an inch, so they point to an inch file. This test comes first, so a
  // comment naming both systems reads as inch.
  if (FindNoCase(rest, "MILS") != std::string_view::npos ||
      FindNoCase(rest, "INCH") != std::string_view::npos) {
    return UNIT_INCH;
  }
  if (FindNoCase(rest, "MM") != std::string_view::npos ||
      FindNoCase(rest, "METRIC") != std::string_view::npos) {
    return UNIT_MM;
  }
  return std::nullopt;
}

// Accepts one sign at most and needs a digit after it. On false, digits is left untouched, so
// callers must not use it then.
bool IsPlainDigits(std::string_view text, std::string_view* digits) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return false;
  }
  for (char c : text) {
    if (!IsDigit(c)) {
      return false;
    }
  }
  *digits = text;
  return true;
}

bool ReadCoordinate(std::string_view text, const CoordinateFormat& format,
                    double* value) {
  std::string_view digits;
  if (!IsPlainDigits(text, &digits)) {
    // A written point: the number stands as it is. The whole word must be
    // the number, or the file says something this reading does not know.
    return !text.empty() && ReadDecimal(text, value) == text.size() &&
           !IsCSpace(text[0]);
  }
  // The power of ten that places the point. In 3.3, TZ "12500" has exponent -3 and gives 12.5; LZ
  // "0125" has 3 - 4 = -1 and also gives 12.5, while LZ "01" has +1 and gives 10.
  const long exponent = format.zeros == ZEROS_TRAILING_KEPT
                            ? -static_cast<long>(format.digits.decimals)
                            : static_cast<long>(format.digits.integers) -
                                  static_cast<long>(digits.size());
  // Up to 15 digits are an exact double, and so is a power of ten up to
  // 10^22: one division or multiplication of the two is correctly rounded.
  if (digits.size() <= 15 && exponent >= -22 && exponent <= 22) {
    static constexpr double kPowers[] = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Fifteen digits at most reach this loop, so n cannot overflow.
    int64_t n = 0;
    for (char c : digits) {
      n = n * 10 + (c - '0');
    }
    // A negative exponent divides by a positive power because 0.1, 0.01 and so on have no exact
    // double; multiplying by them would round twice.
    const double magnitude = exponent < 0
                                 ? static_cast<double>(n) / kPowers[-exponent]
                                 : static_cast<double>(n) * kPowers[exponent];
    *value = text[0] == '-' ? -magnitude : magnitude;
    return true;
  }
  // Otherwise the digits and the implied point as one decimal, correctly
  // rounded however many digits the file writes.
  std::string scaled(text);
  // Appending the exponent keeps the sign and all digits: sixteen digits under TZ with 3 decimals
  // become the digits followed by "e-3".
  scaled += 'e';
  scaled += std::to_string(exponent);
  return ReadDecimal(scaled, value) == scaled.size();
}
