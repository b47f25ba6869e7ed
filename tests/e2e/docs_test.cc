// Every command the README, doc/ and the man page show runs as written,
// with the built program first on PATH, in a folder that holds a copy of
// the project's examples: a command that names a file that does not ship,
// an option that is gone or a value that is refused fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

// Commands that build, install or test the project are for a shell in
// the source tree; CI runs those itself.
bool RunsThePrograms(const std::string& line) {
  static const char* const kBuildWords[] = {
      "cmake", "ctest",  ".ci/run", "git",     "apt-get", "sudo",   "dpkg",
      "cpack", "make",   "bench/",  "fuzz/",   "tests/",  "tools/", "build",
      "npm",   "export", "lintian", "emcmake", "python3", "wine"};
  std::istringstream words(line);
  std::string first;
  words >> first;
  if (first.empty() || first[0] == '#') {
    return false;
  }
  // A variable set for a build or test command: "X=1 ctest ...".
  if (first.find('=') != std::string::npos) {
    std::string second;
    words >> second;
    first = second;
  }
  for (const char* word : kBuildWords) {
    if (first.rfind(word, 0) == 0) {
      return false;
    }
  }
  return true;
}

// The lines of the ```sh blocks of a Markdown file.
std::vector<std::string> MarkdownCommands(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> commands;
  bool in_block = false;
  for (std::string line; std::getline(in, line);) {
    // A block in a list item is indented with it.
    const size_t indent = line.find_first_not_of(' ');
    line = indent == std::string::npos ? std::string() : line.substr(indent);
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block && line == "```sh";
      continue;
    }
    if (in_block && RunsThePrograms(line)) {
      commands.push_back(line);
    }
  }
  return commands;
}

// The man page's examples: ".B quenlith \-i..." lines.
std::vector<std::string> ManPageCommands(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> commands;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".B quenlith ", 0) != 0) {
      continue;
    }
    std::string command;
    for (size_t i = 3; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
        continue;  // "\-" is a hyphen
      }
      command += line[i];
    }
    commands.push_back(command);
  }
  return commands;
}

// What a command's "# warns: TEXT" comment says it prints; empty for none.
std::string ExpectedWarning(const std::string& command) {
  const std::string mark = "# warns: ";
  const size_t at = command.find(mark);
  return at == std::string::npos ? std::string()
                                 : command.substr(at + mark.size());
}

// The warning lines of a run's standard error.
std::vector<std::string> Warnings(const std::string& err) {
  std::vector<std::string> found;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("quenlith: warning: ", 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

TEST(Docs, EveryCommandShownRunsAsWritten) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the commands are for a POSIX shell";
  }
  std::vector<std::string> sources = {QUENLITH_SOURCE_DIR "/README.md"};
  for (const auto& entry :
       std::filesystem::directory_iterator(QUENLITH_SOURCE_DIR "/doc")) {
    if (entry.path().extension() == ".md") {
      sources.push_back(entry.path().string());
    }
  }
  std::vector<std::pair<std::string, std::string>> commands;
  for (const std::string& source : sources) {
    for (const std::string& command : MarkdownCommands(source)) {
      commands.emplace_back(source, command);
    }
  }
  for (const std::string& command :
       ManPageCommands(QUENLITH_SOURCE_DIR "/doc/quenlith.1")) {
    commands.emplace_back("doc/quenlith.1", command);
  }
  ASSERT_GE(commands.size(), 10u) << "the documents show too few commands";
  // With QUENLITH_TEST_INSTALLED set, the commands run the quenlith the
  // PATH finds (an installed package) instead of this build's.
  const bool installed = std::getenv("QUENLITH_TEST_INSTALLED") != nullptr;
  const std::string bin = installed
                              ? std::string()
                              : std::filesystem::path(QUENLITH_NATIVE_BINARY)
                                    .parent_path()
                                    .string();
  for (const auto& [source, command] : commands) {
    SCOPED_TRACE(source + ": " + command);
    CTempDir dir;
    std::filesystem::copy(QUENLITH_SOURCE_DIR "/examples", dir / "examples");
    const std::string path =
        installed ? std::string() : "PATH='" + bin + "':\"$PATH\" && ";
    const std::string line = "cd '" + dir.path() + "' && " + path + "{ " +
                             command + "\n} >out.txt 2>err.txt";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << ReadFile(dir / "out.txt") << ReadFile(dir / "err.txt");
    EXPECT_EQ(ReadFile(dir / "out.txt").find("Error"), std::string::npos)
        << ReadFile(dir / "out.txt");
    // A warning a reader is not told to expect is a command that does not
    // do what its document says: the command names it as "# warns: TEXT".
    const std::string expected = ExpectedWarning(command);
    for (const std::string& warning : Warnings(ReadFile(dir / "err.txt"))) {
      EXPECT_TRUE(!expected.empty() &&
                  warning.find(expected) != std::string::npos)
          << "unexpected warning: " << warning;
    }
    if (!expected.empty()) {
      EXPECT_NE(ReadFile(dir / "err.txt").find(expected), std::string::npos)
          << "the warning the document promises is not printed";
    }
  }
}

// doc/report.md shows a report: its first command's output is the text
// block after it, byte for byte, as the program prints it today.
TEST(Docs, TheReportSampleIsWhatTheProgramPrints) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the command is for a POSIX shell";
  }
  std::ifstream in(QUENLITH_SOURCE_DIR "/doc/report.md");
  std::string command;
  std::string sample;
  std::string block;  // the kind of block the line is in, "" outside
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      if (!block.empty()) {
        if (block == "```" && !command.empty()) {
          break;  // the sample is complete
        }
        block.clear();
      } else {
        block = line;
      }
      continue;
    }
    if (block == "```sh" && command.empty()) {
      command = line;
    } else if (block == "```" && !command.empty()) {
      sample += line + "\n";
    }
  }
  ASSERT_FALSE(command.empty());
  ASSERT_FALSE(sample.empty());
  CTempDir dir;
  std::filesystem::copy(QUENLITH_SOURCE_DIR "/examples", dir / "examples");
  const std::string bin =
      std::filesystem::path(QUENLITH_NATIVE_BINARY).parent_path().string();
  const std::string line = "cd '" + dir.path() + "' && PATH='" + bin +
                           "':\"$PATH\" && " + command + " >out.txt 2>err.txt";
  ASSERT_EQ(std::system(line.c_str()), 0) << ReadFile(dir / "err.txt");
  EXPECT_EQ(ReadFile(dir / "out.txt"), Banner() + sample);
}

// Every image a document shows is there, where its link points from the
// document's folder.
TEST(Docs, EveryImageLinkResolves) {
  std::vector<std::string> sources = {QUENLITH_SOURCE_DIR "/README.md"};
  for (const auto& entry :
       std::filesystem::directory_iterator(QUENLITH_SOURCE_DIR "/doc")) {
    if (entry.path().extension() == ".md") {
      sources.push_back(entry.path().string());
    }
  }
  size_t images = 0;
  for (const std::string& source : sources) {
    std::ifstream in(source);
    const std::string text((std::istreambuf_iterator<char>(in)),
                           std::istreambuf_iterator<char>());
    for (size_t at = text.find("]("); at != std::string::npos;
         at = text.find("](", at + 2)) {
      const size_t start = text.rfind('[', at);
      if (start == 0 || start == std::string::npos || text[start - 1] != '!') {
        continue;  // a link, not an image
      }
      const size_t end = text.find(')', at);
      const std::string target = text.substr(at + 2, end - at - 2);
      SCOPED_TRACE(source + ": " + target);
      EXPECT_TRUE(std::filesystem::exists(
          std::filesystem::path(source).parent_path() / target));
      ++images;
    }
  }
  EXPECT_GT(images, 2u);
}

// A table's rows stand together: a row after a blank line is a table of
// its own with no head, which Markdown shows as text.
TEST(Docs, NoTableRowFallsOutOfItsTable) {
  for (const auto& entry :
       std::filesystem::directory_iterator(QUENLITH_SOURCE_DIR "/doc")) {
    if (entry.path().extension() != ".md") {
      continue;
    }
    std::ifstream in(entry.path());
    std::string before_blank;  // the line before the last blank one
    std::string previous;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (line.empty()) {
        before_blank = previous;
      } else if (previous.empty() && line[0] == '|' && !before_blank.empty() &&
                 before_blank[0] == '|') {
        ADD_FAILURE() << entry.path() << " line " << number << ": " << line;
      }
      previous = line;
    }
  }
}

}  // namespace
