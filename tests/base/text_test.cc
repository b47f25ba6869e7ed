#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Well-formed UTF-8 stays as it is; every byte that is not part of it
// becomes U+FFFD, one for each.
TEST(ValidUtf8, ReplacesWhatIsNotUtf8) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string valid;
  };
  const Case kCases[] = {
      {"board.drl", "board.drl"},
      {"pl\xC3\xA4tine", "pl\xC3\xA4tine"},          // ä
      {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},          // €
      {"\xF0\x9F\x94\xA9", "\xF0\x9F\x94\xA9"},      // U+1F529
      {"pl\xE4tine", "pl" + kReplacement + "tine"},  // Latin-1 ä
      {"\xC0\xAF", kReplacement + kReplacement},     // overlong
      {"\xED\xA0\x80",
       kReplacement + kReplacement + kReplacement},  // surrogate
      {"\xF4\x90\x80\x80",                           // past U+10FFFF
       kReplacement + kReplacement + kReplacement + kReplacement},
      {"end\xE2\x82", "end" + kReplacement + kReplacement},  // cut short
      {"\xFF", kReplacement},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ValidUtf8(c.text), c.valid);
  }
}

// A machine file names the job's files from its own folder.
TEST(NameBesideFile, RelativeNamesAreReadFromTheSettingsFilesFolder) {
  struct Case {
    const char* settings_file;
    const char* name;
    const char* read;
  };
  const Case kCases[] = {
      {"job.cfg", "board.drl", "board.drl"},
      {"boards/job.cfg", "board.drl", "boards/board.drl"},
      {"/home/u/boards/job.cfg", "drill/a.drl", "/home/u/boards/drill/a.drl"},
      {"C:\\boards\\job.cfg", "board.drl", "C:\\boards\\board.drl"},
      {"boards/job.cfg", "/tmp/board.drl", "/tmp/board.drl"},
      {"boards/job.cfg", "D:\\board.drl", "D:\\board.drl"},
      {"boards/job.cfg", "\\\\host\\board.drl", "\\\\host\\board.drl"},
      {"boards/job.cfg", "../other/board.drl", "boards/../other/board.drl"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameBesideFile(c.settings_file, c.name), c.read);
  }
}

}  // namespace
