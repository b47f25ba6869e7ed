// Growth and peak memory of whole runs, measured on the built program: a
// stage that turns quadratic, or keeps a copy of every hole it need not,
// fails here. Each size runs three times, n and 8n alternating, and the
// fastest run counts; 8n may take at most 24 times n, which n log n meets
// with room (about 9.5) and n squared (64) cannot.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"
#include "tests/route/board_shapes.h"

namespace {

constexpr size_t kSmall = 50000;
constexpr int kGrowth = 8;
constexpr double kMostGrowth = 24;
constexpr int kRounds = 3;

// A board of `count` holes: uniform over 100 x 100 mm, or all at one point.
// `declared` adds the digits to the header, as KiCad writes them.
std::string Board(size_t count, bool one_point, bool declared) {
  std::string text = std::string("M48\n") +
                     (declared ? "METRIC,TZ,000.000\n" : "METRIC,TZ\n") +
                     "T1C0.800\n%\nT1\n";
  char line[64];
  const std::vector<CDrillPoint> holes =
      one_point ? std::vector<CDrillPoint>(count, CDrillPoint{12.7, 3.81})
                : MakeBoard(SHAPE_UNIFORM, count, 20270103);
  for (const CDrillPoint& p : holes) {
    std::snprintf(line, sizeof line, "X%lldY%lld\n",
                  static_cast<long long>(p.x * 1000 + 0.5),
                  static_cast<long long>(p.y * 1000 + 0.5));
    text += line;
  }
  return text + "M30\n";
}

struct Measured {
  double seconds = 0;
  long peak_kib = 0;  // the child's largest resident set
};

// Runs the program once in `dir`, its output streams sent nowhere.
Measured RunOnce(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> strings = {QUENLITH_NATIVE_BINARY};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);
  std::fflush(stdout);  // the child must not print what is buffered here
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout) ||
        !freopen("/dev/null", "w", stderr)) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Measured measured;
  measured.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  measured.peak_kib = usage.ru_maxrss;
  return measured;
}

struct GrowthCase {
  const char* name;
  std::vector<std::string> options;
  bool one_point = false;
  bool declared = false;
};

// The time of 8n against n, each the fastest of three runs.
double Growth(const GrowthCase& c, const CTempDir& dir) {
  WriteFile(dir / "n.drl", Board(kSmall, c.one_point, c.declared));
  WriteFile(dir / "8n.drl", Board(kSmall * kGrowth, c.one_point, c.declared));
  double small = 1e9;
  double large = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    for (const bool big : {false, true}) {
      std::vector<std::string> args = {big ? "-i8n.drl" : "-in.drl",
                                       "-oout.nc"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const double seconds = RunOnce(args, dir.path()).seconds;
      (big ? large : small) = std::min(big ? large : small, seconds);
    }
  }
  // A run of a few milliseconds is mostly the process start: the floor
  // keeps that from looking like growth.
  return large / std::max(small, 0.02);
}

TEST(Growth, EveryStageStaysNearLinear) {
  const GrowthCase kCases[] = {
      {"plain reading", {"-snone", "-t"}},
      {"greedy order", {"-s2d"}},
      {"--units, digits declared", {"--units=mm"}, false, true},
      {"--units, digits judged", {"--units=mm"}},
      {"--units, one point", {"--units=mm"}, true},
      {"plain reading, one point", {"-t"}, true},
      {"--refine", {"--refine"}},
      {"--refine, one point", {"--refine"}, true},
      {"--preview", {"--preview=out.svg"}},
      {"--report", {"--report"}},
      {"--report=json", {"--report=json"}},
  };
  CTempDir dir;
  for (const GrowthCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const double growth = Growth(c, dir);
    std::printf("%-28s 8n / n = %.1f\n", c.name, growth);
    EXPECT_LE(growth, kMostGrowth);
  }
}

// A million holes fit in a few times the memory the holes take (16 MB);
// a second copy of every hole, or the program kept whole for its job time,
// would not.
TEST(Growth, MillionHolesPeakMemory) {
  struct Ceiling {
    const char* name;
    std::vector<std::string> options;
    long kib;
  };
  const Ceiling kCeilings[] = {
      {"greedy order", {"-s2d"}, 130 * 1024},
      {"plain file order", {"-snone"}, 40 * 1024},
      {"--units", {"--units=mm"}, 160 * 1024},
  };
  CTempDir dir;
  WriteFile(dir / "1m.drl", Board(1000000, false, false));
  for (const Ceiling& c : kCeilings) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-i1m.drl", "-oout.nc"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const long peak = RunOnce(args, dir.path()).peak_kib;
    std::printf("%-20s peak %ld KiB\n", c.name, peak);
    EXPECT_LE(peak, c.kib);
  }
}

}  // namespace
