// Every real drill file of the corpus, converted with several option sets:
// no crash, every hole of the file in the output, a complete program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "drill/file_kind.h"
#include "tests/e2e/run_program.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// Holes in the file, counted the simplest way: a line that still holds an
// X or a Y once comments are cut, unless it is a METRIC or M48 line.
size_t CountHoles(const std::string& file) {
  const std::string data = file.substr(0, file.find('\x1a'));
  size_t holes = 0;
  for (std::string line : SplitLines(data)) {
    line = line.substr(0, line.find_first_of("%;"));
    if (line.find("METRIC") != std::string::npos ||
        line.find("M48") != std::string::npos) {
      continue;
    }
    if (line.find_first_of("XxYy") != std::string::npos) {
      ++holes;
    }
  }
  return holes;
}

// The hole lines of a program, each "X.. Y..", in program order.
std::vector<std::string> HoleLines(const std::string& program) {
  std::vector<std::string> holes;
  for (const std::string& line : SplitLines(program)) {
    if (line.rfind("G0 X", 0) == 0) {
      holes.push_back(line);
    }
  }
  return holes;
}

// The first line of `text` that `pattern` does not match, if any.
std::optional<std::string> FirstLineNotMatching(const std::string& text,
                                                const std::regex& pattern) {
  for (const std::string& line : SplitLines(text)) {
    if (!std::regex_match(line, pattern)) {
      return line;
    }
  }
  return std::nullopt;
}

bool EveryLineIsATemplate(const std::string& program) {
  static const std::regex kLine(
      "G0 Z-?[0-9]+\\.[0-9]{3}\r|G1 Z-?[0-9]+\\.[0-9]{3}\r|"
      "G0 X-?[0-9]+\\.[0-9]{3} Y-?[0-9]+\\.[0-9]{3}\r|T-?[0-9]+ M06\r|"
      "\r|;={34}\r|M30\r");
  const std::optional<std::string> odd = FirstLineNotMatching(program, kLine);
  if (odd) {
    ADD_FAILURE() << "unexpected line: " << *odd;
  }
  return !odd;
}

TEST(Corpus, EveryFileWithEveryOptionSet) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  const std::vector<std::vector<std::string>> kOptionSets = {
      {"-t"},
      // Under -u1 the 8-digit numbers of some files would be boards a
      // hundred metres wide, which are refused: -u0.01 keeps every one
      // within a million units.
      {"-t", "-u0.01"},
      {"-snone"},
      {"-s1d", "-x2", "-y1"},
      {"--refine", "-t"}};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string original = ReadFile(file);
    const size_t holes = CountHoles(original);
    CTempDir dir;
    std::vector<std::string> file_order;
    for (const std::vector<std::string>& options : kOptionSets) {
      SCOPED_TRACE(options.size() > 1 ? options[0] + " " + options[1]
                                      : options[0]);
      std::vector<std::string> args = {"-i" + file, "-oout.nc"};
      args.insert(args.end(), options.begin(), options.end());
      const ProgramRun run = RunQuenlith(args, dir.path());
      ASSERT_EQ(run.exit_status, 0) << run.out;
      EXPECT_EQ(run.out, Banner());
      const std::string program = ReadFile(dir / "out.nc");
      ASSERT_GE(program.size(), 7u);
      EXPECT_EQ(program.substr(program.size() - 7), "\r\nM30\r\n");
      EXPECT_TRUE(EveryLineIsATemplate(program));
      std::vector<std::string> lines = HoleLines(program);
      EXPECT_EQ(lines.size(), holes);
      if (options[0] == "-snone") {
        file_order = lines;
      } else if (options[0] != "-t") {
        // Ordering permutes the holes; it never adds, drops or moves one.
        std::sort(lines.begin(), lines.end());
        std::sort(file_order.begin(), file_order.end());
        EXPECT_EQ(lines, file_order);
      }
    }
    EXPECT_EQ(ReadFile(file), original);
  }
}

// -snone without -t writes the holes as it reads them, keeping none; with
// --report the same run goes through the tool table. Both must write the
// same bytes.
TEST(Corpus, FileOrderWritesWhatTheTableWrites) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  const std::vector<std::vector<std::string>> kOptionSets = {
      {"-snone"},
      {"-snone", "-u0.0254", "-Z2.5", "-z-1.6", "--feed=300",
       "--spindle=12000"}};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CTempDir dir;
    for (const std::vector<std::string>& options : kOptionSets) {
      std::vector<std::string> args = {"-i" + file, "-ofile_order.nc"};
      args.insert(args.end(), options.begin(), options.end());
      ASSERT_EQ(RunQuenlith(args, dir.path()).exit_status, 0);
      args[1] = "-otable.nc";
      args.push_back("--report");
      ASSERT_EQ(RunQuenlith(args, dir.path()).exit_status, 0);
      const std::string program = ReadFile(dir / "file_order.nc");
      ASSERT_EQ(program.rfind("G0 Z", 0), 0u);
      EXPECT_EQ(program, ReadFile(dir / "table.nc"));
    }
  }
}

// Every line --units prints on standard error is one of its notes.
bool EveryLineIsANote(const std::string& err) {
  static const std::regex kNote(
      "quenlith: warning: (line [0-9]+: .*|route moves skipped, not "
      "drilled: [0-9]+|line [0-9]+: M(30|00) ends the program; [0-9]+ lines "
      "with coordinates after it were not drilled|.* holds no holes: the "
      "program drills nothing|milled contours not drilled: [0-9]+ \\([0-9]+ "
      "route moves\\)|no reading of this file gives a board .*|this file "
      "does not say how to read its numbers and two readings give a board: "
      ".*|the drilling depth -z0.000 is the work's surface .*)");
  return !FirstLineNotMatching(err, kNote);
}

TEST(Corpus, EveryFileReadsAsDeclared) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CTempDir dir;
    std::vector<std::string> file_order;
    // A Gerber or a binary file among them is refused for what it is.
    if (DetectFileKind(ReadFile(file)) != FILE_DRILL) {
      const ProgramRun run =
          RunQuenlith({"-i" + file, "-oout.nc", "--units=mm"}, dir.path());
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_NE(run.out.find("drill file"), std::string::npos) << run.out;
      EXPECT_TRUE(dir.List().empty());
      continue;
    }
    for (const char* ordering : {"-snone", "-s2d"}) {
      const ProgramRun run = RunQuenlith(
          {"-i" + file, "-oout.nc", "--units=mm", ordering}, dir.path());
      ASSERT_EQ(run.exit_status, 0) << run.out;
      EXPECT_EQ(run.out, Banner());
      EXPECT_TRUE(EveryLineIsANote(run.err)) << run.err;
      const std::string program = ReadFile(dir / "out.nc");
      EXPECT_TRUE(EveryLineIsATemplate(program));
      std::vector<std::string> lines = HoleLines(program);
      std::sort(lines.begin(), lines.end());
      if (file_order.empty()) {
        file_order = lines;
      } else {
        EXPECT_EQ(lines, file_order);
      }
    }
  }
}

TEST(Corpus, WindowsBuildWritesTheSameBytes) {
  if (!TestingWindowsBuild()) {
    GTEST_SKIP() << "no Windows build under test";
  }
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  const std::vector<std::vector<std::string>> kOptionSets = {
      {},
      {"-t"},
      // Under -u1 the 8-digit numbers of some files would be boards a
      // hundred metres wide, which are refused: -u0.01 keeps every one
      // within a million units.
      {"-t", "-u0.01"},
      {"-snone"},
      {"-s1d", "-x2", "-y1"},
      {"--refine", "-t", "--feed=100", "--spindle=9000"},
      {"--units=mm", "-t"},
      {"--units=inch", "-snone"}};
  for (const std::string& file : files) {
    for (const std::vector<std::string>& options : kOptionSets) {
      SCOPED_TRACE(file);
      CTempDir dir;
      std::vector<std::string> args = {"-i" + file, "-owindows.nc"};
      args.insert(args.end(), options.begin(), options.end());
      const ProgramRun windows = RunQuenlith(args, dir.path());
      args[1] = "-olinux.nc";
      const ProgramRun linux = RunNativeQuenlith(args, dir.path());
      EXPECT_EQ(windows.exit_status, linux.exit_status);
      // A message that names the input names it as Wine's Z: drive has it.
      std::string windows_name = "Z:" + file;
      std::replace(windows_name.begin(), windows_name.end(), '/', '\\');
      std::string windows_out = windows.out;
      for (size_t at = windows_out.find(windows_name); at != std::string::npos;
           at = windows_out.find(windows_name, at + file.size())) {
        windows_out.replace(at, windows_name.size(), file);
      }
      EXPECT_EQ(windows_out, linux.out);
      EXPECT_EQ(ReadFile(dir / "windows.nc"), ReadFile(dir / "linux.nc"));
    }
  }
}

// Short routes are bred from a population, longer ones refined as trials
// side by side, long ones in pieces side by side: the Windows build must
// still give the same bytes.
TEST(Corpus, WindowsBuildRefinesShortAndLongRoutesTheSame) {
  if (!TestingWindowsBuild()) {
    GTEST_SKIP() << "no Windows build under test";
  }
  std::string board = "M48\nMETRIC,TZ\n%\n";
  uint64_t state = 20261222;
  for (int i = 0; i < 60000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    board += "X" + std::to_string((state >> 33) % 200000) + "Y" +
             std::to_string((state >> 13) % 150000) + "\n";
  }
  CTempDir dir;
  WriteFile(dir / "board.drl", board);
  // The first 5,000 holes: a short route, whose population breeds side by
  // side; the first 8,000, whose trials run side by side.
  const auto first_holes = [&board](int holes) {
    size_t cut = 0;
    for (int line = 0; line < holes + 3; ++line) {
      cut = board.find('\n', cut) + 1;
    }
    return board.substr(0, cut);
  };
  WriteFile(dir / "short.drl", first_holes(5000));
  WriteFile(dir / "middle.drl", first_holes(8000));
  for (const char* input : {"-iboard.drl", "-ishort.drl", "-imiddle.drl"}) {
    for (const char* measure : {"-s2d", "-s1d"}) {
      SCOPED_TRACE(std::string(input) + " " + measure);
      const std::vector<std::string> args = {input, "-owindows.nc", "--refine",
                                             measure};
      ASSERT_EQ(RunQuenlith(args, dir.path()).exit_status, 0);
      ASSERT_EQ(RunNativeQuenlith({input, "-olinux.nc", "--refine", measure},
                                  dir.path())
                    .exit_status,
                0);
      EXPECT_EQ(ReadFile(dir / "windows.nc"), ReadFile(dir / "linux.nc"));
    }
  }
}

}  // namespace
