#include "base/text.h"

#include <algorithm>
#include <numeric>
#include <vector>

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

size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the table at a time: row[j] is the distance from the part
  // of `a` read so far to the first j bytes of `b`.
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}
