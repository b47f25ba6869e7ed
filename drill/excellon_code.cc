#include "drill/excellon_code.h"

#include <cmath>

#include "base/decimal.h"

namespace {

// The number of a G or M code; -1 when the value is not 1 to 3 digits.
int CodeNumber(std::string_view value) {
  if (value.empty() || value.size() > 3) {
    return -1;
  }
  int number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') {
      return -1;
    }
    number = number * 10 + (c - '0');
  }
  return number;
}

ExcellonCode ClassifyG(int number) {
  switch (number) {
  case 0:
  case 1:
    return CODE_ROUTE_MOVE;
  case 2:
  case 3:
    return CODE_ROUTE_ARC;
  case 5:
  case 81:
    return CODE_DRILL_MODE;
  case 85:
    return CODE_G85_SLOT;
  case 90:
    return CODE_G90_ABSOLUTE;
  case 91:
    return CODE_G91_INCREMENTAL;
  case 93:
    return CODE_G93_OFFSET;
  case 40:  // cutter compensation, for routing only
  case 41:
  case 42:
    return CODE_PASSED;
  default:
    return CODE_UNKNOWN;
  }
}

ExcellonCode ClassifyM(int number) {
  switch (number) {
  case 0:
  case 30:
    return CODE_END;
  case 15:
    return CODE_ROUTE_DOWN;
  case 16:
  case 17:
    return CODE_ROUTE_UP;
  case 71:
    return CODE_UNITS_MM;
  case 72:
    return CODE_UNITS_INCH;
  case 6:   // tool change stop
  case 47:  // operator message
  case 48:  // header start
  case 95:  // header end
    return CODE_PASSED;
  default:
    return CODE_UNKNOWN;
  }
}

}  // namespace

ExcellonCode ClassifyWord(const ExcellonWord& word) {
  switch (word.letter) {
  case 'X':
    return CODE_X;
  case 'Y':
    return CODE_Y;
  case 'T':
    return CODE_TOOL;
  case 'R':
    return CODE_REPEAT;
  case 'G':
    return ClassifyG(CodeNumber(word.value));
  case 'M':
    return ClassifyM(CodeNumber(word.value));
  case 'F':  // feed and speed
  case 'S':
  case 'N':  // sequence number
  case 'C':  // tool parameters: diameter, hits, retract, depth
  case 'H':
  case 'B':
  case 'Z':
  case 'A':  // arc parameters of route moves
  case 'I':
  case 'J':
    return CODE_PASSED;
  default:
    return CODE_UNKNOWN;
  }
}

namespace {

// A tool number a reader can trust: none at all (tool 0, as before), or
// one that is not negative and fits an int32_t.
bool ToolNumberInRange(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) {
      return false;
    }
  }
  return !(negative && value > 0);
}

}  // namespace

namespace {

// The C word as the line writes it: its number, or where there is none
// the letters after the C (CNAN, CINF).
std::string WrittenSize(std::string_view text) {
  const size_t c = text.find('C');
  if (c == std::string_view::npos) {
    return "C";
  }
  size_t end = c + 1;
  while (end < text.size() &&
         std::string_view("0123456789.+-").find(text[end]) !=
             std::string_view::npos) {
    ++end;
  }
  if (end == c + 1) {
    while (end < text.size() && text[end] >= 'A' && text[end] <= 'Z') {
      ++end;
    }
  }
  return std::string(text.substr(c, end - c));
}

}  // namespace

ToolWord ReadToolWord(const ExcellonLine& line) {
  ToolWord word;
  word.tool = ReadToolNumber(line.words.front().value);
  word.in_range = ToolNumberInRange(line.words.front().value);
  for (const ExcellonWord& parameter : line.words) {
    if (parameter.letter != 'C') {
      continue;
    }
    double diameter = 0.0;
    if (ReadDecimal(parameter.value, &diameter) > 0 &&
        std::isfinite(diameter) && diameter > 0) {
      word.diameter = diameter;
    } else {
      word.unusable_diameter = WrittenSize(line.text);
    }
  }
  return word;
}
