// Text helpers on single bytes, the same in every locale.
#ifndef QUENLITH_BASE_TEXT_H_
#define QUENLITH_BASE_TEXT_H_

#include <cstddef>
#include <string_view>

// Removes C white space (space, tab, CR, LF, VT, FF) from both ends.
std::string_view TrimSpace(std::string_view text);

// Removes C white space from the start only.
std::string_view TrimSpaceFront(std::string_view text);

// The number of single-byte insertions, deletions and substitutions that
// turn `a` into `b` (Levenshtein distance).
size_t EditDistance(std::string_view a, std::string_view b);

#endif  // QUENLITH_BASE_TEXT_H_
