#include "base/text.h"

#include "base/decimal.h"

std::string_view TrimSpaceFront(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsCSpace(text[begin])) {
    ++begin;
  }
  return text.substr(begin);
}

std::string_view TrimSpace(std::string_view text) {
  text = TrimSpaceFront(text);
  size_t end = text.size();
  while (end > 0 && IsCSpace(text[end - 1])) {
    --end;
  }
  return text.substr(0, end);
}
