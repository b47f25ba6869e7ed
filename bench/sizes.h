// The board sizes a benchmark program is asked for on its command line.
#ifndef QUENLITH_BENCH_SIZES_H_
#define QUENLITH_BENCH_SIZES_H_

#include <cstdlib>
#include <vector>

// The sizes in argv[1] onwards, or `defaults` when none is given.
inline std::vector<size_t> SizesFromArguments(int argc, char** argv,
                                              std::vector<size_t> defaults) {
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) {
    sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  return sizes.empty() ? defaults : sizes;
}

#endif  // QUENLITH_BENCH_SIZES_H_
