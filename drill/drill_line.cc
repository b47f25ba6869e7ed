#include "drill/drill_line.h"

#include "drill/decimal.h"

namespace {

// Position of the first `upper` letter or its lower-case form: the same as
// searching the upper-cased line, without copying it.
size_t FindLetter(std::string_view line, char upper) {
  const char lower = static_cast<char>(upper - 'A' + 'a');
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == upper || line[i] == lower) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Header lines are recognised before letters are upper-cased, so only the
// upper-case forms count.
bool IsIgnoredHeaderLine(std::string_view line) {
  return line.find("METRIC") != std::string_view::npos ||
         line.find("M48") != std::string_view::npos;
}

bool ReadWord(std::string_view line, char letter, double* value) {
  const size_t at = FindLetter(line, letter);
  if (at == std::string_view::npos) {
    return false;
  }
  *value = DecimalOrZero(line.substr(at + 1));
  return true;
}

}  // namespace

std::string_view StripComment(std::string_view line) {
  // A plain loop: find_first_of would search the two-byte set per byte.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' || line[i] == ';') {
      return line.substr(0, i);
    }
  }
  return line;
}

std::string_view TrimSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsCSpace(text[begin])) {
    ++begin;
  }
  size_t end = text.size();
  while (end > begin && IsCSpace(text[end - 1])) {
    --end;
  }
  return text.substr(begin, end - begin);
}

DrillLine ParseDrillLine(std::string_view raw, bool use_tools) {
  DrillLine result;
  const std::string_view line = TrimSpace(StripComment(raw));
  if (line.empty() || IsIgnoredHeaderLine(line)) {
    return result;
  }
  result.has_x = ReadWord(line, 'X', &result.x);
  result.has_y = ReadWord(line, 'Y', &result.y);
  if (use_tools) {
    const size_t at = FindLetter(line, 'T');
    if (at != std::string_view::npos) {
      result.has_tool = true;
      result.tool = ReadToolNumber(line.substr(at + 1));
    }
  }
  return result;
}
