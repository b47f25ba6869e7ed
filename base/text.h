// Text helpers on single bytes, the same in every locale.
#ifndef QUENLITH_BASE_TEXT_H_
#define QUENLITH_BASE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Removes C white space (space, tab, CR, LF, VT, FF) from both ends.
std::string_view TrimSpace(std::string_view text);

// Removes C white space from the start only.
std::string_view TrimSpaceFront(std::string_view text);

// The number of single-byte insertions, deletions and substitutions that
// turn `a` into `b` (Levenshtein distance).
size_t EditDistance(std::string_view a, std::string_view b);

// `text` with every byte that is not part of well-formed UTF-8 (a Latin-1
// file name, a stray byte) replaced by U+FFFD: SVG and JSON must be
// UTF-8 to be read at all.
std::string ValidUtf8(std::string_view text);

// `text` as a message may repeat it on a terminal: every control
// character (C0, DEL and UTF-8's C1) written out as \n, \r, \t or \xHH,
// so that a line end cannot break a message's line and an escape cannot
// reach the terminal. Everything else, a backslash too, stays.
std::string VisibleText(std::string_view text);

// The file `name` as a settings file at `settings_file` names it: beside
// that file, unless `name` is absolute ("/x", "C:\\x", "\\\\host\\x") or
// the settings file has no folder. Either slash separates folders.
std::string NameBesideFile(const std::string& settings_file,
                           const std::string& name);

// The lines of a settings file kept by hand (a machine file, a bit file):
// each with '#' to its end left out and trimmed, the blank ones skipped,
// with its number counted from 1.
struct NumberedLine {
  unsigned number;
  std::string_view text;
};
std::vector<NumberedLine> SettingLines(std::string_view text);

// A JSON string of `text`: quotes, backslashes and control characters
// escaped, bytes that are not UTF-8 made so.
std::string JsonString(const std::string& text);
// The texts as a JSON array of strings: ["a", "b"].
std::string JsonStringList(const std::vector<std::string>& texts);

#endif  // QUENLITH_BASE_TEXT_H_
