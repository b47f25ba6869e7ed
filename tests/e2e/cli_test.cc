// The built program on small files: console text, exit status and the
// bytes of the output, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"
#include "tests/test_sizes.h"

namespace {

using Names = std::vector<std::string>;

// This and kProgramEnd both start with a line break. The text before them already ends in one, so
// an empty line stands above the rule and above M30. Both are char arrays, so a sum that starts
// with a plain literal needs a std::string among its first two operands.
constexpr char kBlockEnd[] = "\r\n;==================================\r\n";
constexpr char kProgramEnd[] = "\r\nM30\r\n";

std::string Usage() { return ReadFile(QUENLITH_TEST_DATA "/usage.golden"); }

// Takes the coordinates as finished text, so the expected bytes do not depend on any rounding done
// here. The heights are fixed at 0.000 and 5.000, which is why a case that sets -Z or -z has to
// spell out its own lines.
std::string HoleText(const char* x, const char* y) {
  return std::string("G0 X") + x + " Y" + y + "\r\nG1 Z0.000\r\nG0 Z5.000\r\n";
}

struct ConvertCase {
  // Besides labelling a failure, the name picks the expected warning: the loop compares it with
  // "no holes", so renaming that case changes what is expected on standard error.
  const char* name;
  std::string input;
  std::vector<std::string> args;  // -iboard.drl is added in front
  std::string output;             // expected board.nc
};

// Without a unit option a whole number counts thousandths, so X012700 is expected as 12.700, while
// with -u1 the value X1.5 stays 1.500.
TEST(Convert, SmallFilesByteForByte) {
  // In "tools 2 and 3" the blocks follow the tool numbers although the file drills with T3 first,
  // and T1 gets an empty block though the file never names it. "per axis" expects the hole with
  // the lower Y first, despite its larger X. In "ctrl-z" nothing after the 0x1a byte may reach the
  // output; the escape ends before the X only because X is not a hexadecimal digit, so a digit or
  // a letter from A to F there would become part of it.
  const ConvertCase kCases[] = {
      {"no holes",
       "M48\r\nMETRIC\r\n%\r\nM30\r\n",
       {},
       std::string("G0 Z5.000\r\n") + kBlockEnd + kProgramEnd},
      {"one hole",
       "X012700Y003810\n",
       {},
       "G0 Z5.000\r\n" + HoleText("12.700", "3.810") + kBlockEnd + kProgramEnd},
      {"heights",
       "X1Y2\n",
       {"-Z2.25", "-z-1.6"},
       std::string("G0 Z2.250\r\nG0 X0.001 Y0.002\r\nG1 Z-1.600\r\n"
                   "G0 Z2.250\r\n") +
           kBlockEnd + kProgramEnd},
      {"unit",
       "X1.5Y-2.5\n",
       {"-u1"},
       "G0 Z5.000\r\n" + HoleText("1.500", "-2.500") + kBlockEnd + kProgramEnd},
      {"ordered",
       "X10000Y0\nX1000Y0\nX5000Y0\n",
       {},
       "G0 Z5.000\r\n" + HoleText("1.000", "0.000") +
           HoleText("5.000", "0.000") + HoleText("10.000", "0.000") +
           kBlockEnd + kProgramEnd},
      {"file order",
       "X10000Y0\nX1000Y0\nX5000Y0\n",
       {"-snone"},
       "G0 Z5.000\r\n" + HoleText("10.000", "0.000") +
           HoleText("1.000", "0.000") + HoleText("5.000", "0.000") + kBlockEnd +
           kProgramEnd},
      {"per axis",
       "X1000Y3000\nX4000Y1000\n",
       {"-s1d", "-x2", "-y1"},
       "G0 Z5.000\r\n" + HoleText("4.000", "1.000") +
           HoleText("1.000", "3.000") + kBlockEnd + kProgramEnd},
      {"tools 2 and 3",
       "T2C0.8\nT3C1.0\n%\nT3\nX1Y1\nT2\nX2Y2\n",
       {"-t"},
       std::string("G0 Z5.000\r\nT1 M06\r\n") + kBlockEnd + "T2 M06\r\n" +
           HoleText("0.002", "0.002") + kBlockEnd + "T3 M06\r\n" +
           HoleText("0.001", "0.001") + kBlockEnd + kProgramEnd},
      {"tools off",
       "T2\nX1Y1\nT3\nX2Y2\n",
       {"-tn"},
       "G0 Z5.000\r\n" + HoleText("0.001", "0.001") +
           HoleText("0.002", "0.002") + kBlockEnd + kProgramEnd},
      {"ctrl-z",
       "X1Y1\r\n\x1aX2Y2\r\n",
       {},
       "G0 Z5.000\r\n" + HoleText("0.001", "0.001") + kBlockEnd + kProgramEnd},
  };
  for (const ConvertCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that the listing below shows just what this run left.
    CTempDir dir;
    WriteFile(dir / "board.drl", c.input);
    // No output is named, so these cases also check that board.drl turns into board.nc by default.
    std::vector<std::string> args = {"-iboard.drl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, Banner());
    // A file with no holes is worth a warning; the bytes stay.
    EXPECT_EQ(WithoutPlainDefaultWarnings(run.err),
              std::string(c.name) == "no holes"
                  ? "quenlith: warning: board.drl holds no holes: "
                    "the program drills nothing\n"
                  : "");
    EXPECT_EQ(ReadFile(dir / "board.nc"), c.output);
    // The whole listing is compared, so a leftover working file under any other name fails the
    // case too.
    EXPECT_EQ(dir.List(), (Names{"board.drl", "board.nc"}));
  }
}

TEST(Convert, ExampleBoard) {
  CTempDir dir;
  const std::string input = ReadFile(QUENLITH_EXAMPLES "/board.drl");
  // Stops here when there is no example text, because comparing the results would then prove
  // nothing about the conversion.
  ASSERT_FALSE(input.empty());
  WriteFile(dir / "board.drl", input);
  const ProgramRun run = RunQuenlith({"-iboard.drl", "-t"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile(dir / "board.nc"),
            ReadFile(QUENLITH_EXAMPLES "/board.nc"));
}

// Status 0 belongs to help that was asked for, status 2 to arguments the program cannot use, such
// as none at all or -i with its value given apart.
TEST(Usage, PrintedWithTheRightStatus) {
  struct Case {
    std::vector<std::string> args;
    int exit_status;
  };
  // The last case puts -h beside a height that ends in status 1 when given without it, so help has
  // to win over a bad value. The input exists in every case, and still no board.nc may appear.
  const Case kCases[] = {
      {{}, 2},
      {{"-i", "board.drl"}, 2},
      {{"-h"}, 0},
      {{"-?", "-iboard.drl"}, 0},
      {{"-iboard.drl", "-h", "-Z1e999"}, 0},
  };
  for (const Case& c : kCases) {
    CTempDir dir;
    WriteFile(dir / "board.drl", "X1Y1\n");
    const ProgramRun run = RunQuenlith(c.args, dir.path());
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.out, Banner() + Usage());
    EXPECT_EQ(dir.List(), (Names{"board.drl"}));
  }
}

// Unlike ConvertCase, args holds the complete command line here, input option included, because
// some cases name a different input.
struct FailureCase {
  const char* name;
  std::string input;
  std::vector<std::string> args;
  std::string message;
};

TEST(Failures, MessageStatusAndNothingLeftBehind) {
  std::string many_tools;
  for (int tool = 1; tool <= 257; ++tool) {
    many_tools += "T" + std::to_string(tool) + "\nX1Y1\n";
  }
  // Values such as 1e999 and 1e400 lie beyond the largest double, about 1.8e308. An excessive -u
  // is expected to show up at the first coordinate it scales, with file and line, and not as a bad
  // option value as with -Z and -z.
  const FailureCase kCases[] = {
      {"height",
       "X1Y1\n",
       {"-iboard.drl", "-Z1e999"},
       "Error: value of option -Z is out of range\n"},
      {"depth",
       "X1Y1\n",
       {"-iboard.drl", "-z-1e400"},
       "Error: value of option -z is out of range\n"},
      {"coordinate",
       "X1Y1\nX1E999Y1\n",
       {"-iboard.drl"},
       "Error in source file \"board.drl\" line 2: coordinate out of "
       "range\n"},
      {"unit",
       "X1Y1\n",
       {"-iboard.drl", "-u1e999"},
       "Error in source file \"board.drl\" line 1: coordinate out of "
       "range\n"},
      {"tools",
       many_tools,
       {"-iboard.drl", "-t"},
       "Error in source file \"board.drl\" line 513: more than 256 tools\n"},
      {"missing input",
       "",
       {"-imissing.drl", "-oboard.nc"},
       "Error opening source file \"missing.drl\" for reading\n"},
      {"input is a directory",
       "",
       {"-i.", "-oboard.nc"},
       "Error opening source file \".\" for reading\n"},
      {"output is the input",
       "X1Y1\n",
       {"-iboard.drl", "-oboard.drl"},
       "Error opening file \"board.drl\" for writeing\n"},
      {"output is a directory",
       "X1Y1\n",
       {"-iboard.drl", "-o."},
       "Error opening file \".\" for writeing\n"},
      {"missing directory",
       "X1Y1\n",
       {"-iboard.drl", "-onone/board.nc"},
       "Error opening file \"none/board.nc\" for writeing\n"},
      {"device full",
       "X1Y1\n",
       {"-iboard.drl", "-o/dev/full"},
       "Error writing file \"/dev/full\"\n"},
  };
  for (const FailureCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The case is recognised by its message, so a new case whose message names a path under /dev/
    // is left out of Windows builds as well.
    if (TestingWindowsBuild() && c.message.find("/dev/") != std::string::npos) {
      continue;  // a POSIX device
    }
    CTempDir dir;
    // Written even for the cases that read some other input, which keeps the expected listing the
    // same for all of them.
    WriteFile(dir / "board.drl", c.input);
    // An earlier program is put in place first, so that a failed run which truncates, replaces or
    // deletes it is noticed.
    WriteFile(dir / "board.nc", "old program\r\n");
    const ProgramRun run = RunQuenlith(c.args, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() + c.message);
    // At most the reason an output cannot be written, beside the message.
    const std::string err = WithoutPlainDefaultWarnings(run.err);
    // The first line break has to be the last character, so one line at most is accepted, and it
    // must give the reason.
    EXPECT_TRUE(err.empty() ||
                (err.find(" cannot be written: ") != std::string::npos &&
                 err.find('\n') == err.size() - 1))
        << err;
    EXPECT_EQ(ReadFile(dir / "board.drl"), c.input);
    EXPECT_EQ(ReadFile(dir / "board.nc"), "old program\r\n");
    EXPECT_EQ(dir.List(), (Names{"board.drl", "board.nc"}));
  }
}

// With no extension to replace, the expected message names the input itself as the output, so
// going on would destroy the source.
TEST(Failures, InputWithoutExtensionIsNotOverwritten) {
  CTempDir dir;
  WriteFile(dir / "board", "X1Y1\n");
  const ProgramRun run = RunQuenlith({"-iboard"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, Banner() + "Error opening file \"board\" for writeing\n");
  EXPECT_EQ(ReadFile(dir / "board"), "X1Y1\n");
  EXPECT_EQ(dir.List(), (Names{"board"}));
}

// Both outputs have names that differ from the input's but lead to the same file, so comparing
// names is not enough to notice the clash.
TEST(Failures, OutputReachingTheInputThroughLinks) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX file semantics";
  }

  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  ASSERT_EQ(link((dir / "board.drl").c_str(), (dir / "hard.nc").c_str()), 0);
  // The target is relative and is resolved from the folder that holds the link, so it needs no
  // path in front.
  ASSERT_EQ(symlink("board.drl", (dir / "soft.nc").c_str()), 0);
  // The same folder serves both runs, so the input must survive the first one for the second to
  // mean anything.
  for (const char* output : {"hard.nc", "soft.nc"}) {
    SCOPED_TRACE(output);
    const ProgramRun run =
        RunQuenlith({"-iboard.drl", std::string("-o") + output}, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() + "Error opening file \"" + output +
                           "\" for writeing\n");
    EXPECT_EQ(ReadFile(dir / "board.drl"), "X1Y1\n");
  }
  EXPECT_EQ(dir.List(), (Names{"board.drl", "hard.nc", "soft.nc"}));
}

// On POSIX systems, putting a new file over an old one by renaming needs write permission on the
// folder, not on the file. The old file's own mode therefore has to count separately for this run
// to fail.
TEST(Failures, ReadOnlyOutputIsLeftAlone) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  WriteFile(dir / "board.nc", "keep\n");
  ASSERT_EQ(chmod((dir / "board.nc").c_str(), 0444), 0);
  const ProgramRun run = RunQuenlith({"-iboard.drl"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out,
            Banner() + "Error opening file \"board.nc\" for writeing\n");
  EXPECT_EQ(ReadFile(dir / "board.nc"), "keep\n");
  EXPECT_EQ(dir.List(), (Names{"board.drl", "board.nc"}));
}

TEST(Failures, UnwritableDirectory) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX file semantics";
  }

  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  std::filesystem::create_directory(dir / "locked");
  // The folder is opened to other users and the input made readable, so that the locked folder is
  // the one remaining cause of failure.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "board.drl").c_str(), 0644), 0);
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);
  // Tells a program that failed from one that could not be started under another user; the second
  // case skips the test and says nothing about the program.
  bool ran = false;
  // Root is not held back by mode bits, so run as root the write into the locked folder would
  // succeed and the test would check nothing.
  const ProgramRun run = RunQuenlithUnprivileged(
      {"-iboard.drl", "-olocked/board.nc"}, dir.path(), &ran);
  if (!ran) {
    GTEST_SKIP() << "cannot run the program as an unprivileged user";
  }
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, Banner() +
                         "Error opening file \"locked/board.nc\" for "
                         "writeing\n");
  chmod((dir / "locked").c_str(), 0755);
  EXPECT_FALSE(FileExists(dir / "locked/board.nc"));
  // Looks for any entry at all, since a working file left behind would have a name other than
  // board.nc.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

// A new file renamed onto board.nc would take the place of the link and leave out/real.nc with its
// old text. The test therefore looks at both ends: the link is still a link, and the new bytes are
// in its target.
TEST(Output, SymbolicLinkKeepsTheLinkAndReplacesItsTarget) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX file semantics";
  }

  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  std::filesystem::create_directory(dir / "out");
  WriteFile(dir / "out/real.nc", "old\n");
  ASSERT_EQ(symlink("out/real.nc", (dir / "board.nc").c_str()), 0);
  const ProgramRun run = RunQuenlith({"-iboard.drl"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  // is_symlink looks at the entry itself without following it, so a plain file under this name
  // fails here.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "board.nc"));
  EXPECT_EQ(
      ReadFile(dir / "out/real.nc"),
      "G0 Z5.000\r\n" + HoleText("0.001", "0.001") + kBlockEnd + kProgramEnd);
  EXPECT_EQ(dir.List(), (Names{"board.drl", "board.nc", "out"}));
}

TEST(Output, ReplacedFileKeepsItsModeAndNewFileFollowsUmask) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX file semantics";
  }

  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  WriteFile(dir / "old.nc", "old\n");
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so there the mode
  // can only have come from the file being replaced.
  ASSERT_EQ(chmod((dir / "old.nc").c_str(), 0640), 0);
  ASSERT_EQ(RunQuenlith({"-iboard.drl", "-oold.nc"}, dir.path()).exit_status,
            0);
  ASSERT_EQ(RunQuenlith({"-iboard.drl", "-onew.nc"}, dir.path()).exit_status,
            0);
  struct stat st;
  ASSERT_EQ(stat((dir / "old.nc").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so an
  // added special bit would fail as well.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The umask can be read only by setting it, so it is set to 0 and put back at once. The program
  // inherits the same value from this process; with 022, for example, 0666 & ~022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_EQ(stat((dir / "new.nc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

// A device cannot be swapped for a finished file, and the listing shows that neither a working
// file nor the default board.nc was made on the way.
TEST(Output, DevNullIsWrittenDirectly) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX file semantics";
  }

  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  const ProgramRun run =
      RunQuenlith({"-iboard.drl", "-o/dev/null"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, Banner());
  EXPECT_EQ(dir.List(), (Names{"board.drl"}));
}

// The default name never leaves the input's folder: a dot in a folder's
// name used to write (and replace) ./dir.nc.
// A report written to a full disk is a failed run: exit 1, and the
// program it describes is not put in place.
TEST(OutputRegression, StandardOutputErrorsFailTheRun) {
  if (TestingWindowsBuild() || !FileExists("/dev/full")) {
    GTEST_SKIP() << "needs /dev/full";
  }
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  // Goes through the shell because standard output has to lead to a full device. The redirections
  // belong to the program alone and are opened after the cd, so err.txt lands in the test's
  // folder. The single quotes keep paths with spaces whole.
  const std::string line =
      "cd '" + dir.path() + "' && '" + ProgramUnderTest() +
      "' -iboard.drl -u0.0254 --report >/dev/full 2>err.txt";
  const int status = std::system(line.c_str());
  // WEXITSTATUS has a meaning only for a process that exited by itself, so that is settled first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = ReadFile(dir / "err.txt");
  // Whatever was printed before the error, such as a warning, is cut off. If the error is not
  // there, find returns npos and substr throws std::out_of_range, which also fails the test.
  EXPECT_EQ(err.substr(err.find("quenlith: error")),
            "quenlith: error writing standard output\n");
  EXPECT_FALSE(FileExists(dir / "board.nc"));
  // Help is checked separately because it writes to standard output without converting anything.
  const std::string help =
      "'" + ProgramUnderTest() + "' --help >/dev/full 2>/dev/null";
  const int help_status = std::system(help.c_str());
  ASSERT_TRUE(WIFEXITED(help_status));
  EXPECT_EQ(WEXITSTATUS(help_status), 1);
}

// Cutting the whole path at its last dot would turn dir.v2/board into dir and then dir.nc, outside
// the input's folder. A file with that very name is set up first, so that writing to it would
// show.
TEST(OutputRegression, DefaultNameStaysInTheInputsFolder) {
  CTempDir dir;
  std::filesystem::create_directory(dir / "dir.v2");
  WriteFile(dir / "dir.v2/board", "X1Y1\n");
  WriteFile(dir / "dir.nc", "keep me");
  const ProgramRun run = RunQuenlith({"-idir.v2/board"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(FileExists(dir / "dir.v2/board.nc"));
  EXPECT_EQ(ReadFile(dir / "dir.nc"), "keep me");
}

}  // namespace

namespace {

TEST(LongOptions, FeedAndSpindleWords) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  const ProgramRun run = RunQuenlith(
      {"-iboard.drl", "--feed=100", "--spindle=12000", "-t"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, Banner());
  // kProgramEnd does not fit here: with a spindle speed given, M05 comes between the empty line
  // and M30.
  EXPECT_EQ(ReadFile(dir / "board.nc"),
            // The tool change stops the spindle; it is started again.
            std::string("G0 Z5.000\r\nF100.000\r\nM03 S12000\r\nT1 M06\r\n"
                        "M03 S12000\r\n") +
                HoleText("0.001", "0.001") + kBlockEnd + "\r\nM05\r\nM30\r\n");
  // Spaces around the whole argument are dropped, whereas a space after the equals sign, as in
  // "--feed= 5", is refused by the bad value cases.
  ASSERT_EQ(
      RunQuenlith({"-iboard.drl", " --feed=0.25 "}, dir.path()).exit_status, 0);
  EXPECT_EQ(ReadFile(dir / "board.nc"), "G0 Z5.000\r\nF0.250\r\n" +
                                            HoleText("0.001", "0.001") +
                                            kBlockEnd + kProgramEnd);
}

// A mistyped option on a machine program is refused, not ignored: the run
// would otherwise convert without it and exit 0 (usage status 2). A value
// given apart, or given to a switch, is named (status 1).
TEST(LongOptions, UnknownNamesAndMisplacedValuesStopTheRun) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // The hint for a missing value repeats the next argument only if that can be a value: 120 is
  // quoted back, but -t after --units is an option, so the general form is shown.
  const Case kCases[] = {
      {{"--units=mm", "--refin"},
       2,
       "unknown option --refin; did you mean --refine?\n"},
      {{"--unit=mm"}, 2, "unknown option --unit; did you mean --units?\n"},
      {{"--h"}, 2, "unknown option --h; did you mean --help?\n"},
      {{"--fee=1"}, 2, "unknown option --fee; did you mean --feed?\n"},
      {{"--feeds=2"}, 2, "unknown option --feeds; did you mean --feed?\n"},
      {{"--mirror-x"},
       2,
       "unknown option --mirror-x; did you mean --mirror?\n"},
      {{"--bogus-name"}, 2, "unknown option --bogus-name\n"},
      {{" --unknown "}, 2, "unknown option --unknown\n"},
      // Reported before help, a bad value or a value given apart.
      {{"--help", "--feed=abc", "--q"}, 2, "unknown option --q\n"},
      {{"--feed", "--bogus"}, 2, "unknown option --bogus\n"},
      {{"--feed", "120"},
       1,
       "Error: option --feed takes its value after '=', as in --feed=120\n"},
      {{"--feed"},
       1,
       "Error: option --feed takes its value after '=', as in "
       "--feed=<rate>\n"},
      {{"--units", "-t"},
       1,
       "Error: option --units takes its value after '=', as in "
       "--units=mm|inch\n"},
      // An effort is a whole number from 1 to 1000.
      {{"--refine=1001"},
       1,
       "Error: value of option --refine is out of range\n"},
      {{"--refine=2x"}, 1, "Error: value of option --refine is out of range\n"},
      {{"--mill-larger=yes"},
       1,
       "Error: option --mill-larger takes no value\n"},
      {{"--report=xml"},
       1,
       "Error: value of option --report is out of range\n"},
  };
  for (const Case& c : kCases) {
    // Reads the first argument without a check, so each case needs at least one.
    SCOPED_TRACE(c.args[0]);
    CTempDir dir;
    WriteFile(dir / "board.drl", "X1Y1\n");
    std::vector<std::string> args = {"-iboard.drl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, c.status);
    // The text follows the banner on standard output, and for an unknown name the usage text is
    // not printed, although the status is the same 2.
    EXPECT_EQ(run.out, Banner() + c.message);
    EXPECT_EQ(dir.List(), (Names{"board.drl"}));
  }
}

// The bare dashes, with or without spaces around them, must neither count as an unknown option nor
// change a byte of the output.
TEST(LongOptions, BareDoubleDashIsIgnored) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  const ProgramRun run = RunQuenlith({"-iboard.drl", "--", " -- "}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, Banner());
  EXPECT_EQ(
      ReadFile(dir / "board.nc"),
      "G0 Z5.000\r\n" + HoleText("0.001", "0.001") + kBlockEnd + kProgramEnd);
}

TEST(LongOptions, HelpAndVersion) {
  const std::string long_options =
      ReadFile(QUENLITH_TEST_DATA "/long_options.golden");
  ASSERT_FALSE(long_options.empty());
  CTempDir dir;
  // --help adds the long options after the usage text, while -h prints the usage text alone.
  ProgramRun run = RunQuenlith({"--help", "-iboard.drl"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, Banner() + Usage() + long_options);
  // The version from the build, alone; the banner keeps its own bytes.
  run = RunQuenlith({"--version", "-iboard.drl"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "quenlith " QUENLITH_VERSION "\n");
  // rfind with position 0 can match only at the very start, so this tests for a prefix. The number
  // is written out and does not come from QUENLITH_VERSION, so a new build version must not alter
  // the banner.
  EXPECT_EQ(Banner().rfind("Quenlith v0.1.1\n", 0), 0u);
  // Both runs name a board.drl that was never created, so help and version must be answered
  // without needing the input.
  EXPECT_EQ(dir.List(), (Names{}));
}

TEST(LongOptions, BadValuesStopBeforeAnyFileIsOpened) {
  // Each pair holds the argument and the option name that the message must show. A spindle speed
  // has to be written as a plain whole number, which is why 1e3 is refused although its value lies
  // within the range.
  const std::vector<std::pair<std::string, std::string>> kCases = {
      {"--feed=0", "--feed"},
      {"--feed=-5", "--feed"},
      {"--feed=abc", "--feed"},
      {"--feed=100mm", "--feed"},
      {"--feed=1e999", "--feed"},
      {"--feed=", "--feed"},
      {"--feed= 5", "--feed"},
      {"--feed=0.0004", "--feed"},  // would be written F0.000
      {"--spindle=0", "--spindle"},
      {"--spindle=100001", "--spindle"},
      {"--spindle=12.5", "--spindle"},
      {"--spindle=-1", "--spindle"},
      {"--spindle=", "--spindle"},
      {"--spindle=1e3", "--spindle"},
      {"--units=cm", "--units"},
      {"--units=", "--units"},
  };
  for (const auto& [argument, option] : kCases) {
    SCOPED_TRACE(argument);
    CTempDir dir;
    WriteFile(dir / "board.drl", "X1Y1\n");
    const ProgramRun run = RunQuenlith({"-iboard.drl", argument}, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() + "Error: value of option " + option +
                           " is out of range\n");
    EXPECT_EQ(dir.List(), (Names{"board.drl"}));
  }
  // The edges of the ranges are accepted.
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  EXPECT_EQ(RunQuenlith({"-iboard.drl", "--spindle=1"}, dir.path()).exit_status,
            0);
  // 0.001 is the smallest feed that still shows in three decimals, next to the 0.0004 refused
  // above.
  EXPECT_EQ(RunQuenlith({"-iboard.drl", "--spindle=100000", "--feed=0.001"},
                        dir.path())
                .exit_status,
            0);
}

}  // namespace

namespace {

// Opening a FIFO for reading normally waits until a writer appears. None ever does here, so a
// program that waited would hang the test instead of failing it.
TEST(Failures, FifoInputWithNothingWritten) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX file semantics";
  }

  CTempDir dir;
  ASSERT_EQ(mkfifo((dir / "board.drl").c_str(), 0600), 0);
  const ProgramRun run = RunQuenlith({"-iboard.drl"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, Banner() +
                         "Error opening source file \"board.drl\" for "
                         "reading\n");
  EXPECT_EQ(dir.List(), (Names{"board.drl"}));
}

TEST(Failures, UnreadableInput) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX file semantics";
  }

  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  // The folder stays open to every user, so the input's own mode, set to 0 next, is what must stop
  // the reading.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod((dir / "board.drl").c_str(), 0), 0);
  bool ran = false;
  const ProgramRun run =
      RunQuenlithUnprivileged({"-iboard.drl"}, dir.path(), &ran);
  if (!ran) {
    GTEST_SKIP() << "cannot run the program as an unprivileged user";
  }
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, Banner() +
                         "Error opening source file \"board.drl\" for "
                         "reading\n");
  EXPECT_EQ(dir.List(), (Names{"board.drl"}));
}

// A file system of a few KiB fills up while the program is written.
TEST(Failures, FullFileSystem) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX file semantics";
  }

  CTempDir dir;
  const std::string mount_point = dir / "small";
  std::filesystem::create_directory(mount_point);
  // One hole takes at least 18 + 11 + 11 = 40 bytes of output, so 2000 holes need 80,000 bytes or
  // more, well above the 16,384 that fit.
  const std::string mount = "mount -t tmpfs -o size=16k quenlith-test '" +
                            mount_point + "' 2>/dev/null";
  if (std::system(mount.c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs privileges)";
  }
  std::string board;
  for (int i = 0; i < 2000; ++i) {
    board += "X" + std::to_string(i * 100) + "Y" + std::to_string(i) + "\n";
  }
  WriteFile(dir / "board.drl", board);
  // The old program takes up part of the small space and must still be there, unchanged, after
  // both runs.
  WriteFile(mount_point + "/board.nc", "old program\r\n");
  // Ordered, and in file order, which writes as it reads.
  for (const char* ordering : {"-s2d", "-snone"}) {
    SCOPED_TRACE(ordering);
    const ProgramRun run =
        RunQuenlith({"-iboard.drl", "-osmall/board.nc", ordering}, dir.path());
    // What the run left is collected first and then checked with EXPECT, not ASSERT: an ASSERT
    // that failed would return from the test before the umount below and leave the file system
    // mounted.
    const std::string old = ReadFile(mount_point + "/board.nc");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(mount_point)) {
      left.push_back(e.path().filename().string());
    }
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() + "Error writing file \"small/board.nc\"\n");
    EXPECT_EQ(old, "old program\r\n");
    EXPECT_EQ(left, (Names{"board.nc"}));
  }
  // Has to come before dir goes out of scope, as the mount point lies inside that folder.
  std::system(("umount '" + mount_point + "'").c_str());
}

// A board of `holes` pseudo-random holes, every 97th without a Y.
std::string LargeBoard(int holes) {
  std::string board = "M48\r\nMETRIC\r\nT1C0.8\r\n%\r\n";
  uint32_t state = 12345;
  for (int i = 0; i < holes; ++i) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so X is taken from the higher
    // ones.
    const uint32_t x = state >> 8;
    state = state * 1103515245u + 12345u;
    board += "X" + std::to_string(x % 400000) +
             (i % 97 == 0 ? "" : "Y" + std::to_string(state % 300000)) + "\r\n";
  }
  return board;
}

// A board large enough to be read in many runs on many threads, and to be
// sent to disk while it is written: in file order, written as it is read,
// it must come out as the tool table path writes it.
TEST(Convert, LargeBoardInFileOrderWritesWhatTheTableWrites) {
  CTempDir dir;
  WriteFile(dir / "board.drl", LargeBoard(300000));
  const std::vector<std::string> options = {"-iboard.drl", "-snone", "-u0.001"};
  std::vector<std::string> file_order = options;
  file_order.push_back("-ofile_order.nc");
  ASSERT_EQ(RunQuenlith(file_order, dir.path()).exit_status, 0);
  // Apart from the output name, --report is the one difference between the two runs, and it is
  // what selects the path through the table.
  std::vector<std::string> table = options;
  table.push_back("-otable.nc");
  table.push_back("--report");
  ASSERT_EQ(RunQuenlith(table, dir.path()).exit_status, 0);
  const std::string program = ReadFile(dir / "file_order.nc");
  // Guards the size the test depends on: 300,000 holes at 40 bytes or more make at least
  // 12,000,000 bytes, above the 8,388,608 asked for here.
  EXPECT_GT(program.size(), size_t{8} << 20);
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
  EXPECT_TRUE(program == ReadFile(dir / "table.nc"));
}

// Where no thread can be started, reading and ordering (whose index is
// sorted and built side by side from 65,536 holes, through the ParallelFor
// that --refine uses too) still do all their work, and a long route's
// refine, whose pieces run side by side, gives the same route.
TEST(Convert, WithoutThreadsTheSameBytes) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX process limits";
  }
  CTempDir dir;
  // The limited run may take place under another user, who has to be able to create alone.nc in
  // this folder; the inputs are made readable for the same reason.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  // 70,000 holes lie above the 65,536 from which the index is built side by side.
  WriteFile(dir / "board.drl", LargeBoard(70000));
  ASSERT_EQ(chmod((dir / "board.drl").c_str(), 0644), 0);
  // A short route's refine breeds its population side by side, a longer
  // one's runs its trials side by side.
  WriteFile(dir / "short.drl", LargeBoard(5000));
  ASSERT_EQ(chmod((dir / "short.drl").c_str(), 0644), 0);
  WriteFile(dir / "middle.drl", LargeBoard(8000));
  ASSERT_EQ(chmod((dir / "middle.drl").c_str(), 0644), 0);
  std::vector<std::vector<std::string>> cases = {
      {"-iboard.drl", "-snone"},
      {"-iboard.drl", "-s2d"},
      {"-ishort.drl", "-s1d", "--refine"},
      {"-imiddle.drl", "-s2d", "--refine"}};
  // A long route refined in pieces takes minutes under the sanitizers; the
  // pieces' search is checked there by the unit tests, on small pieces.
  if (!kSanitizedBuild) {
    cases.push_back({"-iboard.drl", "-s1d", "--refine=1"});
  }
  for (const std::vector<std::string>& options : cases) {
    SCOPED_TRACE(options.front() + " " + options.back());
    // This run may use threads and supplies the bytes that the limited run has to match. Both
    // files are written again for each case.
    std::vector<std::string> threads = {"-othreads.nc"};
    threads.insert(threads.end(), options.begin(), options.end());
    ASSERT_EQ(RunQuenlith(threads, dir.path()).exit_status, 0);
    std::vector<std::string> alone = {"-oalone.nc"};
    alone.insert(alone.end(), options.begin(), options.end());
    // These two answer different questions. If ran is false there is no tool to set the limit, and
    // the test is skipped; if limit_holds is false threads could still start, and equal bytes
    // would prove nothing.
    bool ran = false;
    bool limit_holds = false;
    const ProgramRun run =
        RunQuenlithWithoutThreads(alone, dir.path(), &ran, &limit_holds);
    if (!ran) {
      GTEST_SKIP() << "no prlimit (or setpriv) here";
    }
    ASSERT_TRUE(limit_holds) << "the process limit does not stop threads";
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, Banner());
    EXPECT_TRUE(ReadFile(dir / "alone.nc") == ReadFile(dir / "threads.nc"));
  }
}

}  // namespace

namespace {

// Measured from X0 Y0, the file's order covers 1 + 2.1 + 4.1 = 7.2, and so does always going to
// the nearest hole. Starting with -1.100 covers 1.1 + 2.1 + 2 = 5.2, which is what the refined run
// must find. With -snone there is no measure to improve, so the order of the file has to stay.
TEST(LongOptions, RefineShortensTheRouteAndKeepsFileOrderWithoutAMeasure) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1000Y0\nX-1100Y0\nX3000Y0\n");
  ASSERT_EQ(RunQuenlith({"-iboard.drl", "--refine"}, dir.path()).exit_status,
            0);
  EXPECT_EQ(ReadFile(dir / "board.nc"),
            "G0 Z5.000\r\n" + HoleText("-1.100", "0.000") +
                HoleText("1.000", "0.000") + HoleText("3.000", "0.000") +
                kBlockEnd + kProgramEnd);
  ASSERT_EQ(RunQuenlith({"-iboard.drl", "--refine", "-snone"}, dir.path())
                .exit_status,
            0);
  EXPECT_EQ(ReadFile(dir / "board.nc"),
            "G0 Z5.000\r\n" + HoleText("1.000", "0.000") +
                HoleText("-1.100", "0.000") + HoleText("3.000", "0.000") +
                kBlockEnd + kProgramEnd);
}

}  // namespace

namespace {

// Reads the read offset of the program's first descriptor open on `path`,
// or -1 while it has none.
long ReadOffset(pid_t pid, const std::string& path) {
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  // With the error code a folder that cannot be listed, for example once the process is gone,
  // gives an empty loop and so -1 instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(fd_dir, error)) {
    // A descriptor may be closed between the listing and this call; the link then reads as an
    // empty path, which does not match.
    std::error_code link_error;
    if (std::filesystem::read_symlink(entry.path(), link_error) == path) {
      const std::string info =
          ReadFile("/proc/" + std::to_string(pid) + "/fdinfo/" +
                   entry.path().filename().string());
      const size_t at = info.find("pos:");
      // Skips the four characters of "pos:"; atol passes over the blank space before the number by
      // itself.
      return at == std::string::npos ? -1 : std::atol(info.c_str() + at + 4);
    }
  }
  return -1;
}

// The program is started by hand with fork, because the test needs its process id and has to act
// while it is still reading.
TEST(Failures, InputCutShortWhileRead) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs POSIX file semantics";
  }
  CTempDir dir;
  // Made canonical so that it equals the name ReadOffset finds under /proc, even when the
  // temporary folder is reached through a link.
  const std::string input =
      std::filesystem::canonical(dir.path()).string() + "/board.drl";
  {
    // Comment lines: a long read that stores no holes.
    std::ofstream out(input, std::ios::binary);
    // 1002 bytes a line, times 300,000 lines, is 300,600,000 bytes, which gives the polling below
    // time to catch the reading under way. The stream closes at the end of its block, so the size
    // taken afterwards is complete.
    const std::string line = ";" + std::string(1000, 'c') + "\n";
    for (int i = 0; i < 300000; ++i) {
      out << line;
    }
  }
  const long size = static_cast<long>(std::filesystem::file_size(input));
  const pid_t pid = fork();
  if (pid == 0) {
    // The output is caught beside the folder, not inside it, so the final listing stays exact; it
    // therefore has to be removed by hand on both ways out of the test.
    const int out =
        open((dir.path() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    execl(QUENLITH_NATIVE_BINARY, QUENLITH_NATIVE_BINARY,
          ("-i" + input).c_str(), ("-o" + dir / "board.nc").c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl failed. _exit ends the child without running the exit handlers and
    // flushing the buffers it copied from the test process.
    _exit(127);
  }
  // Cut the file once the program is part way through it.
  bool cut = false;
  // Gives up after 20,000 tries with a pause of 100 microseconds each, about two seconds or more,
  // so a program that never gets part way cannot hold the loop for ever.
  for (int i = 0; i < 20000 && !cut; ++i) {
    const long offset = ReadOffset(pid, input);
    // An offset of 0 means nothing has been read yet, one equal to size means the end was reached,
    // and -1 means the file is not open. Only a value in between proves that data is still
    // missing, and cutting at 1000 bytes then takes it away.
    if (offset > 0 && offset < size) {
      std::filesystem::resize_file(input, 1000);
      cut = true;
    } else {
      usleep(100);
    }
  }
  int status = 0;
  // Waits even when the file was not cut, so that the child has ended and been collected before
  // its output is read or removed.
  waitpid(pid, &status, 0);
  if (!cut) {
    std::filesystem::remove(dir.path() + ".out");
    GTEST_SKIP() << "the program read the file before it could be cut";
  }
  const std::string printed = ReadFile(dir.path() + ".out");
  std::filesystem::remove(dir.path() + ".out");
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(printed,
            Banner() + "Error reading source file \"" + input + "\"\n");
  // board.nc must be absent: the part read before the cut may not pass for a finished program.
  EXPECT_EQ(dir.List(), (Names{"board.drl"}));
}

}  // namespace
