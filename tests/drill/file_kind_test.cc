/*
 * Runs short byte strings through DetectFileKind and checks the FileKind of each, from drill and
 * Gerber text to binary, UTF-16 and empty input.
 */
#include "drill/file_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileKind, TellsADrillFileFromWhatIsNone) {
  struct Case {
    const char* label;
    std::string bytes;
    FileKind kind;
  };
  // The rows with zero bytes pass their length (10 or 12 for UTF-16), since a std::string built
  // from the bare literal would end at the first zero. Their literals are split after \0 because a
  // digit following it would join the octal escape: "\04" is one byte, "\0" "4" are two.
  const Case kCases[] = {
      {"Excellon", "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX100Y200\nM30\n",
       FILE_DRILL},
      {"the plain list's bare lines", "X012700Y003810\n", FILE_DRILL},
      {"a DOS text's Ctrl-Z", "M48\nT1C0.8\n%\nX1Y1\n\x1a", FILE_DRILL},
      {"one damaged byte", std::string("X1Y1\nX2\x01Y2\n"), FILE_DRILL},
      {"RS-274X copper",
       "%FSLAX26Y26*%\n%MOIN*%\n%ADD10C,0.010*%\nD10*\n"
       "X1000000Y1000000D03*\nM02*\n",
       FILE_GERBER},
      {"the older Gerber",
       "G04 plotted*\nG54D10*\nX100Y100D02*\nX200Y100D01*\n", FILE_GERBER},
      {"binary",
       std::string("T\a\x02\x80T\x04\x08\x80#\x01v\0\0\x02\x12", 16) +
           std::string(64, '\x01'),
       FILE_BINARY},
      {"UTF-16 with its mark",
       std::string("\xff\xfeM\0"
                   "4\0"
                   "8\0\n\0",
                   10),
       FILE_UTF16},
      {"UTF-16 without",
       std::string("M\0"
                   "4\0"
                   "8\0\n\0X\0"
                   "1\0",
                   12),
       FILE_UTF16},
      {"empty", "", FILE_EMPTY},
      {"white space alone", " \r\n\t\n", FILE_EMPTY},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DetectFileKind(c.bytes), c.kind) << c.label;
  }
}

}  // namespace
