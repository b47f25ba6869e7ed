// Board sizes for the tests: the sanitizer builds run the same tests on
// smaller boards, big enough to reach every path (a few thousand holes),
// small enough for a program slowed down ten times and more.
#ifndef QUENLITH_TESTS_TEST_SIZES_H_
#define QUENLITH_TESTS_TEST_SIZES_H_

#include <cstddef>

#ifndef QUENLITH_TEST_SANITIZED
#define QUENLITH_TEST_SANITIZED 0
#endif

constexpr bool kSanitizedBuild = QUENLITH_TEST_SANITIZED != 0;

// `plain` holes in the plain build, `sanitized` under the sanitizers.
constexpr size_t BoardSize(size_t plain, size_t sanitized) {
  return kSanitizedBuild ? sanitized : plain;
}

#endif  // QUENLITH_TESTS_TEST_SIZES_H_
