// What a file given as a drill file looks like before any of it is read
// as one: a drill file, or a Gerber (plotted copper or outline), a binary
// file, a UTF-16 text, an empty file. The cut-out's outline reader asks
// the same question of its Gerber.
#ifndef QUENLITH_DRILL_FILE_KIND_H_
#define QUENLITH_DRILL_FILE_KIND_H_

#include <string_view>

enum FileKind {
  FILE_DRILL,             // text that may hold holes
  FILE_GERBER,            // RS-274X: %FS, %MO, apertures, D01/D02/D03 and G04
  FILE_BINARY,            // NUL bytes or control bytes no text holds
  FILE_UTF16,             // text in two bytes a character
  FILE_EMPTY,             // no byte, or white space alone
  FILE_NO_DRILL_CONTENT,  // text without a hole, a tool or a drill header
};

// Judged from `start`, the file's first bytes (a few kilobytes suffice).
FileKind DetectFileKind(std::string_view start);

// True when `start` reads as a Gerber file (RS-274X or the older form with
// G04 comments and D-codes).
bool LooksLikeGerber(std::string_view start);

#endif  // QUENLITH_DRILL_FILE_KIND_H_
