// Sorting a large array on several processors, in place.
#ifndef QUENLITH_BASE_PARALLEL_SORT_H_
#define QUENLITH_BASE_PARALLEL_SORT_H_

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/parallel_for.h"

// Sorts [first, last) by `less`, a strict order in which no two elements
// are equal, so that the result is the one sorted order: the range is
// partitioned around a median of three and the parts sorted side by side,
// `splits` levels deep, down to parts of `alone` elements. A bad pivot only
// leaves more to one std::sort.
template <typename T, typename Less>
void SortSideBySide(T* first, T* last, int splits, size_t alone, Less less) {
  if (splits == 0 || static_cast<size_t>(last - first) <= alone) {
    std::sort(first, last, less);
    return;
  }
  T* const middle = first + (last - first) / 2;
  T* const end = last - 1;
  // The median of the first, middle and last elements goes to the end.
  if (less(*middle, *first))
    std::swap(*middle, *first);
  if (less(*end, *first))
    std::swap(*end, *first);
  if (less(*middle, *end))
    std::swap(*middle, *end);
  const T pivot = *end;
  T* const cut = std::partition(
      first, end, [&](const T& element) { return less(element, pivot); });
  std::swap(*cut, *end);  // the pivot in its place
  T* const parts[2][2] = {{first, cut}, {cut + 1, last}};
  ParallelFor(2, [&](size_t part) {
    SortSideBySide(parts[part][0], parts[part][1], splits - 1, alone, less);
  });
}

#endif  // QUENLITH_BASE_PARALLEL_SORT_H_
