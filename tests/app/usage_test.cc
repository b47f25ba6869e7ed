#include "app/usage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/run_program.h"

namespace {

TEST(PrintUsage, BytesMatchTheGoldenFile) {
  testing::internal::CaptureStdout();
  PrintUsage();
  // Moves text still in the stdio buffer into the capture before it is read back.
  std::fflush(stdout);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text, ReadFile(QUENLITH_TEST_DATA "/usage.golden"));
  // The Russian block starts with the code page 866 letter "И".
  const size_t russian = text.find("\x88\xe1");
  ASSERT_NE(russian, std::string::npos);
  // The 70 bytes before it are 69 dashes and a newline.
  EXPECT_EQ(text.substr(russian - 70, 70), std::string(69, '-') + "\n");
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

}  // namespace
