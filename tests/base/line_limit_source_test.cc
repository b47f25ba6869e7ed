#include "base/line_limit_source.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/byte_streams.h"

namespace {

// Reads all of `text` through a limit of `limit` bytes a line, handed out
// `step` bytes at a time; true when it was not refused.
bool PassesLimit(const std::string& text, size_t limit, size_t step) {
  CSteppedSource stepped(text, step);
  CLineLimitSource source(&stepped, limit);
  char buffer[4096];
  for (;;) {
    size_t got = 0;
    if (!source.Read(buffer, sizeof buffer, &got)) {
      return false;
    }
    if (got == 0) {
      return true;
    }
  }
}

// A line of exactly the limit passes, with or without its line end; one
// byte more is refused, wherever the reads cut it.
TEST(LineLimitSource, ALineOfExactlyTheLimitPasses) {
  struct Case {
    std::string text;
    bool passes;
  };
  const size_t kLimit = 1 << 20;
  const Case kCases[] = {
      {std::string(kLimit, 'X') + "\n", true},
      {std::string(kLimit, 'X'), true},
      {"X1\n" + std::string(kLimit, 'Y') + "\nX2\n", true},
      {std::string(kLimit + 1, 'X') + "\n", false},
      {std::string(kLimit + 1, 'X'), false},
      {"X1\n" + std::string(kLimit + 1, 'Y') + "\nX2\n", false},
  };
  for (const Case& c : kCases) {
    for (const size_t step : {size_t{1}, size_t{7}, size_t{4096}}) {
      SCOPED_TRACE(std::to_string(c.text.size()) + " bytes, step " +
                   std::to_string(step));
      EXPECT_EQ(PassesLimit(c.text, kLimit, step), c.passes);
    }
  }
}

}  // namespace
