// The programs run through LinuxCNC's own RS274/NGC interpreter: with
// --feed it must accept every corpus program, and the moves it reports
// must be exactly the holes written, in order, at the heights asked for.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/interpreter.h"
#include "tests/e2e/run_program.h"

namespace {

struct Move {
  bool feed;  // STRAIGHT_FEED, else STRAIGHT_TRAVERSE
  double x, y, z;
};

bool operator==(const Move& a, const Move& b) {
  // The interpreter prints four decimals; the program holds three.
  auto same = [](double u, double v) { return std::fabs(u - v) < 5e-5; };
  return a.feed == b.feed && same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

void PrintTo(const Move& m, std::ostream* os) {
  *os << (m.feed ? "FEED(" : "TRAVERSE(") << m.x << ", " << m.y << ", " << m.z
      << ")";
}

// The moves the program asks for, read from its own text: the machine
// starts at 0, 0, 0.
std::vector<Move> ProgramMoves(const std::string& program,
                               std::set<long>* tools) {
  std::vector<Move> moves;
  double x = 0, y = 0;
  for (const std::string& line : TextLines(program)) {
    if (line.rfind("G0 X", 0) == 0) {
      std::sscanf(line.c_str(), "G0 X%lf Y%lf", &x, &y);
      moves.push_back({false, x, y, moves.back().z});
    } else if (line.rfind("G0 Z", 0) == 0 || line.rfind("G1 Z", 0) == 0) {
      moves.push_back({line[1] == '1', x, y, std::atof(line.c_str() + 4)});
    } else if (line.size() > 1 && line[0] == 'T') {
      tools->insert(std::atol(line.c_str() + 1));
    }
  }
  return moves;
}

std::vector<Move> CanonicalMoves(const std::string& canon) {
  std::vector<Move> moves;
  for (const std::string& line : TextLines(canon)) {
    for (const char* call : {"STRAIGHT_TRAVERSE(", "STRAIGHT_FEED("}) {
      const size_t at = line.find(call);
      if (at != std::string::npos) {
        Move m{call[9] == 'F', 0, 0, 0};
        std::sscanf(line.c_str() + at + std::strlen(call), "%lf, %lf, %lf",
                    &m.x, &m.y, &m.z);
        moves.push_back(m);
      }
    }
  }
  return moves;
}

// Runs rs274 on `program` in `dir`; returns its exit status.
int RunInterpreter(const std::string& rs274, const CTempDir& dir,
                   const std::string& program, const std::set<long>& tools,
                   std::string* canon) {
  std::vector<std::string> command = {rs274};
  const bool negative_tool = !tools.empty() && *tools.begin() < 0;
  if (!negative_tool) {
    std::string table;
    for (long tool : tools) {
      if (tool > 0) {
        table +=
            "T" + std::to_string(tool) + " P" + std::to_string(tool) + "\n";
      }
    }
    WriteFile(dir / "tools.tbl", table);
    command.insert(command.end(), {"-t", dir / "tools.tbl"});
  }
  command.insert(command.end(), {"-g", dir / program, dir / "canon.txt"});
  // The interpreter keeps its tool table in $HOME/.tool.mmap and truncates
  // it at start: runs side by side need homes of their own.
  std::string line = "HOME='" + dir.path() + "' ";
  for (const std::string& part : command) {
    line += "'" + part + "' ";
  }
  line += ">'" + dir / "interp.log" + "' 2>&1 </dev/null";
  const int status = std::system(line.c_str());
  *canon = ReadFile(dir / "canon.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LinuxCnc, AcceptsEveryCorpusProgramWithFeed) {
  const std::string rs274 = RequireRs274();
  if (rs274.empty()) {
    return;
  }
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  for (const std::string& file : files) {
    for (const char* tools_option : {"-tn", "-t"}) {
      SCOPED_TRACE(file + " " + tools_option);
      CTempDir dir;
      ASSERT_EQ(RunQuenlith({"-i" + file, "-ofed.nc", tools_option,
                             "--feed=100", "-z-1.6", "-Z2.5"},
                            dir.path())
                    .exit_status,
                0);
      std::set<long> tools;
      const std::vector<Move> expected =
          ProgramMoves(ReadFile(dir / "fed.nc"), &tools);
      std::string canon;
      EXPECT_EQ(RunInterpreter(rs274, dir, "fed.nc", tools, &canon), 0)
          << ReadFile(dir / "interp.log");
      EXPECT_EQ(CanonicalMoves(canon), expected);
      EXPECT_NE(canon.find("SET_FEED_RATE(100.0000)"), std::string::npos);

      // Without a feed rate the same program is refused at its first
      // plunge, and for that reason alone.
      ASSERT_EQ(RunQuenlith(
                    {"-i" + file, "-obare.nc", tools_option, "-z-1.6", "-Z2.5"},
                    dir.path())
                    .exit_status,
                0);
      const int status = RunInterpreter(rs274, dir, "bare.nc", tools, &canon);
      const bool has_holes = expected.size() > 1;
      EXPECT_EQ(status != 0, has_holes);
      if (has_holes) {
        EXPECT_NE(ReadFile(dir / "interp.log")
                      .find("Cannot do g1 with zero feed rate"),
                  std::string::npos);
      }
    }
  }
}

TEST(LinuxCnc, SpindleWordsStartAndStopTheSpindle) {
  const std::string rs274 = RequireRs274();
  if (rs274.empty()) {
    return;
  }
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1000Y2000\nX3000Y4000\n");
  ASSERT_EQ(RunQuenlith({"-iboard.drl", "--feed=250.5", "--spindle=12000"},
                        dir.path())
                .exit_status,
            0);
  std::string canon;
  ASSERT_EQ(RunInterpreter(rs274, dir, "board.nc", std::set<long>(), &canon), 0)
      << ReadFile(dir / "interp.log");
  const size_t start = canon.find("START_SPINDLE_CLOCKWISE");
  const size_t speed = canon.find("SET_SPINDLE_SPEED(0, 12000.0000)");
  const size_t first_feed = canon.find("STRAIGHT_FEED");
  const size_t stop = canon.rfind("STOP_SPINDLE_TURNING");
  EXPECT_NE(canon.find("SET_FEED_RATE(250.5000)"), std::string::npos);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(speed, std::string::npos);
  EXPECT_LT(start, first_feed);
  EXPECT_GT(stop, canon.rfind("STRAIGHT_FEED"));
}

// The job time of the report, from the program as written, against a
// second reckoning over the moves LinuxCNC's interpreter prints for the
// same program (tests/linuxcnc/planner_time.js), which tells a cycle's
// moves by the exact-path mode the interpreter puts them in, with the
// controller's measured shares of the acceleration and time of a change
// (the spindle's wait left out, which the reckoning has no word for):
// within 1 % on real boards, for every drilling cycle.
TEST(LinuxCnc, JobTimeAgreesWithTheInterpretersMoves) {
  const std::string rs274 = FindOnPath("rs274");
  if (rs274.empty() || FindOnPath("node").empty()) {
    GTEST_SKIP() << "rs274 (linuxcnc-uspace) or node is not installed";
  }
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  int boards = 0;
  for (const std::string& file : files) {
    if (boards == 3) {
      break;
    }
    for (const char* cycle :
         {"--cycle=plain", "--cycle=dwell", "--cycle=peck"}) {
      CTempDir dir;
      const ProgramRun run =
          RunQuenlith({"-i" + file, "-t", "--units=mm", "-z-1.6", "-Z3",
                       "-ojob.ngc", "--machine=linuxcnc", "--feed=100",
                       "--spindle=10000", "--tool-table=job.tbl", cycle,
                       "--dwell=0.3", "--peck=0.5", "--rapid=3000,2000,600",
                       "--accel=200,150,50", "--spindle-wait=0", "--report"},
                      dir.path());
      if (run.exit_status != 0) {
        break;  // not a drill file
      }
      const double reported = ReportedJobSeconds(run.out);
      if (reported < 100) {
        break;  // too short a job for whole seconds to tell 1 %
      }
      SCOPED_TRACE(file + " " + cycle);
      std::string canon;
      ASSERT_EQ(RunInterpreter(rs274, dir, "job.ngc", "job.tbl", &canon), 0);
      const std::string line =
          "node '" QUENLITH_SOURCE_DIR
          "/tests/linuxcnc/planner_time.js' 3000,2000,600 200,150,50 0.9 0.5 "
          "0.25 <'" +
          dir / "canon.txt" + "' >'" + dir / "time.txt" + "'";
      ASSERT_EQ(std::system(line.c_str()), 0);
      const double second = std::stod(ReadFile(dir / "time.txt"));
      EXPECT_NEAR(reported / second, 1.0, 0.01)
          << reported << " s against " << second << " s";
      EXPECT_NE(run.out.find("LinuxCNC's planner"), std::string::npos);
      if (std::string(cycle) == "--cycle=peck") {
        ++boards;
      }
    }
  }
  EXPECT_EQ(boards, 3);
}

}  // namespace

namespace {

// The job time against LinuxCNC's motion controller itself, recorded once
// (tests/data/linuxcnc-sim/times.txt says how): the programs must still be
// the ones measured, and the estimate, with the simulation's constants and
// its spindle's wait at S10000, lands within 1 % of the controller's time.
TEST(LinuxCnc, JobTimeAgreesWithTheMotionController) {
  const std::string dir = QUENLITH_TEST_DATA "/linuxcnc-sim/";
  const std::string table = ReadFile(dir + "times.txt");
  ASSERT_FALSE(table.empty());
  int compared = 0;
  for (const std::string& line : TextLines(table)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::string program;
    std::string board;
    fields >> program >> board;
    std::vector<std::string> options;
    std::string word;
    double milliseconds = 0;
    while (fields >> word) {
      if (word[0] == '-') {
        options.push_back(word);
      } else {
        milliseconds = std::stod(word);
      }
    }
    SCOPED_TRACE(program);
    CTempDir work;
    const std::string input =
        board == "board.drl" ? QUENLITH_EXAMPLES "/board.drl" : dir + board;
    std::vector<std::string> args = {"-i" + input,
                                     "-ojob.ngc",
                                     "--units=mm",
                                     "--machine=linuxcnc",
                                     "--feed=120",
                                     "--spindle=10000",
                                     "-z-1.6",
                                     "-Z3",
                                     "--rapid=1828.8,1828.8,1828.8",
                                     "--accel=508,508,508",
                                     "--spindle-wait=1.895",
                                     "--report=json"};
    args.insert(args.end(), options.begin(), options.end());
    const ProgramRun run = RunQuenlith(args, work.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    ASSERT_EQ(ReadFile(work / "job.ngc"), ReadFile(dir + program))
        << "the program changed: measure it again";
    const size_t at = run.out.find("\"seconds\": ");
    ASSERT_NE(at, std::string::npos);
    const double estimate = std::stod(run.out.substr(at + 11));
    EXPECT_NEAR(estimate / (milliseconds / 1000), 1.0, 0.01)
        << estimate << " s against the controller's " << milliseconds / 1000;
    ++compared;
  }
  EXPECT_EQ(compared, 7);
}

}  // namespace
