#include "drill/file_kind.h"

#include <algorithm>
#include <cstddef>

namespace {

// How much of the start is looked at: a header and some coordinates.
constexpr size_t kLookedAt = 8192;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

// Bytes a text file never holds: controls other than white space, Ctrl-Z
// (which ends a DOS text) and ESC.
bool IsBinaryByte(unsigned char c) {
  return c < 0x20 && !IsSpace(static_cast<char>(c)) && c != 0x1a && c != 0x1b;
}

bool StartsWithUtf16Mark(std::string_view s) {
  return s.size() >= 2 && ((s[0] == '\xff' && s[1] == '\xfe') ||
                           (s[0] == '\xfe' && s[1] == '\xff'));
}

// ASCII in UTF-16: every other byte NUL.
bool AlternatesWithNul(std::string_view s) {
  size_t even = 0;
  size_t odd = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\0') {
      ++(i % 2 == 0 ? even : odd);
    }
  }
  const size_t half = s.size() / 2;
  return half >= 4 && (even * 10 >= half * 9 || odd * 10 >= half * 9);
}

bool Contains(std::string_view s, std::string_view word) {
  return s.find(word) != std::string_view::npos;
}

}  // namespace

bool LooksLikeGerber(std::string_view start) {
  start = start.substr(0, kLookedAt);
  // RS-274X parameters: the format, the unit, an aperture definition.
  if (Contains(start, "%FS") || Contains(start, "%MO") ||
      Contains(start, "%ADD")) {
    return true;
  }
  // The older form: G04 comments and D-codes ending in '*'.
  return Contains(start, "G04") &&
         (Contains(start, "D01*") || Contains(start, "D02*") ||
          Contains(start, "D03*"));
}

FileKind DetectFileKind(std::string_view start) {
  const bool holds_nul = start.find('\0') != std::string_view::npos;
  start = start.substr(0, kLookedAt);
  if (std::all_of(start.begin(), start.end(), IsSpace)) {
    return FILE_EMPTY;
  }
  if (StartsWithUtf16Mark(start) || AlternatesWithNul(start)) {
    return FILE_UTF16;
  }
  const size_t binary = std::count_if(start.begin(), start.end(), [](char c) {
    return IsBinaryByte(static_cast<unsigned char>(c));
  });
  // A stray control byte is a damaged text; several make a binary file,
  // and so does a single NUL anywhere, which no text holds and which would
  // cut a number short.
  if ((binary >= 2 && binary * 10 >= start.size()) || binary > 16 ||
      holds_nul) {
    return FILE_BINARY;
  }
  return LooksLikeGerber(start) ? FILE_GERBER : FILE_DRILL;
}
