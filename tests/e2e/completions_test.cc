// The shell completions the build makes from the option table answer as
// a user at a prompt would expect.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/run_program.h"

namespace {

// What bash's completion offers for the words typed so far (the last is
// the one being completed), one answer a line.
std::string BashAnswers(const std::string& words, const std::string& dir) {
  const std::string script =
      "source '" QUENLITH_COMPLETIONS_DIR "/quenlith.bash' && cd '" + dir +
      "' && COMP_WORDS=(" + words +
      ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _quenlith; "
      "printf '%s\\n' \"${COMPREPLY[@]}\" > answers.txt";
  CTempDir scratch;
  WriteFile(scratch / "complete.sh", script);
  EXPECT_EQ(std::system(("bash '" + scratch / "complete.sh" + "'").c_str()), 0);
  return ReadFile(dir + "/answers.txt");
}

TEST(Completions, BashOffersOptionsValuesAndFiles) {
  if (TestingWindowsBuild() || !FileExists("/bin/bash")) {
    GTEST_SKIP() << "needs bash";
  }
  CTempDir dir;
  WriteFile(dir / "router.cfg", "machine = grbl\n");
  WriteFile(dir / "board.drl", "X1Y1\n");
  struct Case {
    std::string words;
    std::string answers;
  };
  const Case kCases[] = {
      {"quenlith --ma", "--machine=\n"},
      {"quenlith --tool-c", "--tool-changes\n--tool-change=\n"},
      // bash splits "--machine=" at '=' by default...
      {"quenlith --machine = ''", "generic\nlinuxcnc\ngrbl\n"},
      {"quenlith --units = i", "inch\n"},
      // ...and keeps it whole where COMP_WORDBREAKS has no '='.
      {"quenlith --report=j", "--report=json\n"},
      {"quenlith --config = r", "router.cfg\n"},
      {"quenlith -ibo", "-iboard.drl\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(BashAnswers(c.words, dir.path()), c.answers);
  }
}

}  // namespace
