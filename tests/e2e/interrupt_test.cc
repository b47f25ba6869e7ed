// Killed mid-run by SIGINT, SIGTERM, SIGHUP or SIGPIPE at seeded random
// moments, the program leaves no temporary file, every earlier output byte
// for byte as it was, and ends by that very signal, so a shell loop stops.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "convert/messages.h"
#include "tests/e2e/run_program.h"

namespace {

// With QUENLITH_TEST_VALGRIND set the program runs under valgrind; there,
// and under the sanitizers, a small board and a few moments per signal.
bool UnderValgrind() {
  return std::getenv("QUENLITH_TEST_VALGRIND") != nullptr;
}

constexpr bool kSanitized = QUENLITH_TEST_SANITIZED != 0;

// At 200,000 holes a run takes a tenth of a second, and it writes and
// commits its outputs in the last tenth of that (the temporary file grows
// from 90 ms on): half the moments are drawn from the end of the run, so
// that kills land in the write and the commit, not only in the reading.
int Holes() { return kSanitized || UnderValgrind() ? 20000 : 200000; }
int MomentsPerSignal() { return kSanitized || UnderValgrind() ? 4 : 20; }

double Moment(int i, double seconds, std::mt19937* random) {
  const double from = i % 2 == 0 ? 0.0 : 0.85 * seconds;
  return std::uniform_real_distribution<double>(from, 1.05 * seconds)(*random);
}

std::string RandomBoard(int holes) {
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> coordinate(0, 300000);
  std::string text = "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\n";
  char line[64];
  for (int i = 0; i < holes; ++i) {
    std::snprintf(line, sizeof line, "X%dY%d\n", coordinate(random),
                  coordinate(random));
    text += line;
  }
  return text + "M30\n";
}

// Starts the program in `dir` with the signals at their defaults (a shell
// running it in the background would ignore SIGINT), its standard output
// sent nowhere and its standard error to `err` (or nowhere).
pid_t Start(const std::vector<std::string>& args, const std::string& dir,
            const std::string& err = "/dev/null") {
  std::vector<std::string> strings;
  if (UnderValgrind()) {
    strings = {"/usr/bin/valgrind", "-q", "--error-exitcode=99"};
  }
  strings.push_back(QUENLITH_NATIVE_BINARY);
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      signal(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout) ||
        !freopen(err.c_str(), "w", stderr)) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

double SecondsOfOneRun(const std::vector<std::string>& args,
                       const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start(args, dir);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// The last line of `text`, its line end kept; "" for none.
// The line a run killed by a signal ends with, "quenlith: interrupted: …",
// or "" where it says none. Another of its threads may still be printing
// a warning as the signal comes: the line need not be the last.
std::string InterruptedLine(const std::string& text) {
  const std::string mark = "quenlith: interrupted: ";
  const size_t at = text.rfind(mark);
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) {
    return "";
  }
  const size_t end = text.find('\n', at);
  return text.substr(
      at, end == std::string::npos ? std::string::npos : end - at + 1);
}

TEST(Interrupt, NoTemporaryFileLeftAndOldOutputsKept) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX signals";
  }
  CTempDir dir;
  CTempDir said;  // what each run says, kept out of the folder of outputs
  WriteFile(dir / "board.drl", RandomBoard(Holes()));
  std::mt19937 random(20261222);
  for (const bool preview : {false, true}) {
    std::vector<std::string> args = {"-iboard.drl", "-oboard.nc", "-t"};
    if (preview) {
      args.push_back("--preview=board.svg");
    }
    const double seconds = SecondsOfOneRun(args, dir.path());
    // What a whole run writes; a run killed after its outputs took their
    // names (a slow exit under the sanitizers) leaves exactly these.
    const std::string new_program = ReadFile(dir / "board.nc");
    const std::string new_picture =
        preview ? ReadFile(dir / "board.svg") : "the previous picture\n";
    // The outputs a killed run must leave as they are.
    WriteFile(dir / "board.nc", "the previous program\n");
    WriteFile(dir / "board.svg", "the previous picture\n");
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      for (int i = 0; i < MomentsPerSignal(); ++i) {
        const double at = Moment(i, seconds, &random);
        SCOPED_TRACE(std::string(preview ? "preview " : "") + "signal " +
                     std::to_string(signal_number) + " at " +
                     std::to_string(at) + " s");
        const std::string err = said / "stderr.txt";
        const pid_t pid = Start(args, dir.path(), err);
        std::this_thread::sleep_for(std::chrono::duration<double>(at));
        kill(pid, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::vector<std::string> names = dir.List();
        if (WIFEXITED(status)) {
          // It finished before the signal came: a whole new program.
          EXPECT_EQ(WEXITSTATUS(status), 0);
          EXPECT_EQ(names, (std::vector<std::string>{"board.drl", "board.nc",
                                                     "board.svg"}));
          WriteFile(dir / "board.nc", "the previous program\n");
          WriteFile(dir / "board.svg", "the previous picture\n");
          continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_EQ(names, (std::vector<std::string>{"board.drl", "board.nc",
                                                   "board.svg"}));
        // All old, or (killed on its way out) all new: never one of each,
        // never part of one.
        const std::string program = ReadFile(dir / "board.nc");
        const std::string picture = ReadFile(dir / "board.svg");
        const bool old_ones = program == "the previous program\n" &&
                              picture == "the previous picture\n";
        const bool new_ones = program == new_program && picture == new_picture;
        EXPECT_TRUE(old_ones || new_ones)
            << "program of " << program.size() << " bytes, picture of "
            << picture.size();
        // Standard error says which of the two this run left. (Killed
        // before its handlers were set, the run says nothing.)
        const std::string last = InterruptedLine(ReadFile(err));
        if (!last.empty()) {
          EXPECT_EQ(last, old_ones && !new_ones   ? InterruptedOldOutputsText()
                          : new_ones && !old_ones ? InterruptedNewOutputsText()
                                                  : last);
        }
        WriteFile(dir / "board.nc", "the previous program\n");
        WriteFile(dir / "board.svg", "the previous picture\n");
      }
    }
  }
}

}  // namespace
