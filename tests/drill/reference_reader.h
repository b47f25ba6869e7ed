// The plain reading of a drill file, written the plain way: one line at a
// time, each step of the reading in its own order, the numbers read by
// scanning for the longest decimal and handing it to strtod. Slow and
// obvious on purpose, so that the fast reader (runs read side by side, one
// pass per line) can be checked against it. Not linked into the program.
#ifndef QUENLITH_TESTS_DRILL_REFERENCE_READER_H_
#define QUENLITH_TESTS_DRILL_REFERENCE_READER_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/limits.h"
#include "board/tool_table.h"
#include "drill/read_result.h"

namespace reference {

inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string Trim(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size() && IsSpace(s[begin])) {
    ++begin;
  }
  size_t end = s.size();
  while (end > begin && IsSpace(s[end - 1])) {
    --end;
  }
  return s.substr(begin, end - begin);
}

// strtod's reading of a decimal at the start of `s`, without hex, inf and
// nan: white space, a sign, digits with one optional point, an exponent
// when digits follow its letter. No number gives 0.
inline double Number(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) {
    ++i;
  }
  const size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    ++i;
  }
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) {
    return 0.0;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      ++j;
    }
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) {
        ++j;
      }
      i = j;
    }
  }
  const std::string number = s.substr(start, i - start);
  return std::strtod(number.c_str(), nullptr);
}

// strtoul in base 10 on a 32-bit unsigned long, stored as a 32-bit int.
inline int32_t ToolNumber(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) {
    ++i;
  }
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  uint64_t value = 0;
  bool overflow = false;
  while (i < s.size() && IsDigit(s[i])) {
    value = value * 10 + static_cast<uint64_t>(s[i] - '0');
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
    ++i;
  }
  // Out of range, strtoul gives ULONG_MAX whatever the sign.
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative && !overflow) {
    bits = 0u - bits;
  }
  return static_cast<int32_t>(bits);
}

// The lines of a text file: CR LF is one line end, Ctrl-Z ends the data,
// a last line without an end still counts.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1a') {
      break;
    }
    if (text[i] == '\n') {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line += text[i];
      open = true;
    }
  }
  if (open) {
    lines.push_back(line);
  }
  return lines;
}

// The holes of `text` in `table`, step by step as the plain reading
// describes each line; beyond 256 tools or a million units the reading
// stops with the error the program reports.
inline ReadResult ReadDrillText(const std::string& text, double unit,
                                bool use_tools, CToolTable* table) {
  double current_x = 0.0;
  double current_y = 0.0;
  int current_slot = 0;
  unsigned number = 0;
  for (std::string line : Lines(text)) {
    ++number;
    const size_t comment = line.find_first_of("%;");
    if (comment != std::string::npos) {
      line.erase(comment);
    }
    line = Trim(line);
    if (line.find("METRIC") != std::string::npos) {
      line.clear();
    }
    if (line.find("M48") != std::string::npos) {
      line.clear();
    }
    if (line.empty()) {
      continue;
    }
    for (char& c : line) {
      if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
      }
    }
    const size_t x = line.find('X');
    const size_t y = line.find('Y');
    bool in_range = true;
    if (x != std::string::npos) {
      current_x = Number(line.substr(x + 1)) * unit;
      in_range = std::abs(current_x) <= kMaxMagnitude;
    }
    if (y != std::string::npos) {
      current_y = Number(line.substr(y + 1)) * unit;
      in_range = in_range && std::abs(current_y) <= kMaxMagnitude;
    }
    if (use_tools) {
      const size_t t = line.find('T');
      if (t != std::string::npos) {
        const int32_t tool = ToolNumber(line.substr(t + 1));
        current_slot = table->FindSlot(tool);
        if (current_slot == -1) {
          current_slot = table->AddSlot(tool);
          if (current_slot == -1) {
            return {READ_TOO_MANY_TOOLS, number};
          }
        }
      }
    }
    if (x != std::string::npos || y != std::string::npos) {
      if (!in_range) {
        return {READ_COORD_RANGE, number};
      }
      table->AppendHole(current_slot, {current_x, current_y});
    }
  }
  return {};
}

}  // namespace reference

#endif  // QUENLITH_TESTS_DRILL_REFERENCE_READER_H_
