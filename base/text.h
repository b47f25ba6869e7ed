// Text helpers on single bytes, the same in every locale.
#ifndef QUENLITH_BASE_TEXT_H_
#define QUENLITH_BASE_TEXT_H_

#include <string_view>

// Removes C white space (space, tab, CR, LF, VT, FF) from both ends.
std::string_view TrimSpace(std::string_view text);

// Removes C white space from the start only.
std::string_view TrimSpaceFront(std::string_view text);

#endif  // QUENLITH_BASE_TEXT_H_
