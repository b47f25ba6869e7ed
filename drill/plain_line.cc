#include "drill/plain_line.h"

#include "base/decimal.h"

std::string_view StripComment(std::string_view line) {
  // A plain loop: find_first_of would search the two-byte set per byte.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' || line[i] == ';') {
      return line.substr(0, i);
    }
  }
  return line;
}

// One pass over the line finds the comment cut, the header words and the
// first X, Y and T, in either case. Trimming is not needed: it cannot
// change what a line contains, nor where a number after a letter ends.
DrillLine ParseDrillLine(std::string_view line, bool use_tools) {
  DrillLine result;
  size_t x_at = std::string_view::npos;
  size_t y_at = std::string_view::npos;
  size_t t_at = std::string_view::npos;
  size_t end = line.size();
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '%' || c == ';') {
      end = i;
      break;
    }
    // Upper case only: header words are recognised before letters are
    // upper-cased. Neither word holds a comment character, so a match
    // lies wholly before the cut.
    if (c == 'M' &&
        (line.compare(i, 6, "METRIC") == 0 || line.compare(i, 3, "M48") == 0)) {
      return result;
    }
    if ((c == 'X' || c == 'x') && x_at == std::string_view::npos) {
      x_at = i;
    } else if ((c == 'Y' || c == 'y') && y_at == std::string_view::npos) {
      y_at = i;
    } else if ((c == 'T' || c == 't') && t_at == std::string_view::npos) {
      t_at = i;
    }
  }
  const std::string_view text = line.substr(0, end);
  // Each coordinate is read on its own: an X without digits must not keep
  // the Y after it from being read.
  if (x_at != std::string_view::npos) {
    result.has_x = true;
    if (ReadDecimal(text.substr(x_at + 1), &result.x) == 0) {
      result.number_missing = true;
    }
  }
  if (y_at != std::string_view::npos) {
    result.has_y = true;
    if (ReadDecimal(text.substr(y_at + 1), &result.y) == 0) {
      result.number_missing = true;
    }
  }
  if (use_tools && t_at != std::string_view::npos) {
    result.has_tool = true;
    result.tool = ReadToolNumber(text.substr(t_at + 1));
  }
  return result;
}
