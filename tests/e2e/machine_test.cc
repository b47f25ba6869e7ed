// Programs for real controllers, run as they stand: every corpus file
// under --machine=linuxcnc goes through LinuxCNC's interpreter with the
// tool table the program itself wrote, and under --machine=grbl through a
// check of every line against what GRBL 1.1 accepts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gcode/dialect.h"
#include "tests/e2e/interpreter.h"
#include "tests/e2e/run_program.h"
#include "tests/test_sizes.h"

namespace {

using Names = std::vector<std::string>;

// Converts drill files in temporary directories and compares the holes a machine program really
// drills with those of a generic program made from the same input. GenericHoles supplies the
// reference; FromCanon reads the other side from the interpreter's trace and GrblFault from the
// G-code itself, both in program order, so that ExpectSameHoles can pair them by index. GRBL
// programs are also kept for a separate parser, whose text is compared line by line. The later
// tests run small boards and pin output, messages, exit statuses and the files left behind.
struct Point {
  double x, y;
};

// The holes the generic program drills, in order: the reference the
// machine programs are checked against.
std::vector<Point> GenericHoles(const std::string& program) {
  std::vector<Point> holes;
  for (const std::string& line : TextLines(program)) {
    Point p{};
    // Both numbers must parse for a result of 2, so "G0 X1.000 Y2.000" gives the hole (1, 2),
    // while "G0 Z6.000" fails at the literal X and is passed over. The plunge itself is not looked
    // at: each rapid in X and Y counts as a hole.
    if (std::sscanf(line.c_str(), "G0 X%lf Y%lf", &p.x, &p.y) == 2) {
      holes.push_back(p);
    }
  }
  return holes;
}

// What a trace shows: every feed move that reaches the full depth, where
// it is and whether the spindle turns there; and how many feeds in all.
struct Drilled {
  std::vector<Point> holes;
  // Counts feeds at any depth, so a shallow peck with the spindle stopped shows up here too.
  size_t feeds_without_spindle = 0;
  size_t feeds = 0;
};

// The bound is wider than the 0.0005 that rounding to three decimals can cost and narrower than
// one step of the third decimal: 1.0005 matches 1, 1.001 does not.
bool Near(double a, double b) { return std::fabs(a - b) < 6e-4; }

// LinuxCNC's canonical calls: START_SPINDLE_CLOCKWISE, STOP_SPINDLE_TURNING
// (also at every CHANGE_TOOL), STRAIGHT_FEED(x, y, z, ...).
Drilled FromCanon(const std::string& canon, double depth) {
  Drilled drilled;
  // Starts as stopped, so a feed that comes before the first spindle start is counted as a fault.
  bool turning = false;
  for (const std::string& line : TextLines(canon)) {
    if (line.find("START_SPINDLE_CLOCKWISE") != std::string::npos) {
      turning = true;
    } else if (line.find("STOP_SPINDLE_TURNING") != std::string::npos) {
      turning = false;
    }
    // Searched for anywhere in the line, because the call need not stand at its start.
    const size_t at = line.find("STRAIGHT_FEED(");
    if (at == std::string::npos) {
      continue;
    }
    double x = 0, y = 0, z = 0;
    // Skips the 14 characters of "STRAIGHT_FEED(" to reach the first number; the arguments after z
    // are left unread.
    std::sscanf(line.c_str() + at + 14, "%lf, %lf, %lf", &x, &y, &z);
    ++drilled.feeds;
    drilled.feeds_without_spindle += turning ? 0 : 1;
    // A peck that ends at -1.0 of a -1.6 hole adds to feeds but not to holes, so a hole is listed
    // once per feed that reaches the bottom, however many pecks led there.
    if (Near(z, depth)) {
      drilled.holes.push_back({x, y});
    }
  }
  return drilled;
}

// The same holes, each once. Not in one order: a machine's program keeps
// the file's order of a tool where it is shorter than the ordering's,
// which the plain list does not.
void ExpectSameHoles(std::vector<Point> actual, std::vector<Point> expected) {
  const auto by_place = [](const Point& a, const Point& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  };
  std::sort(actual.begin(), actual.end(), by_place);
  std::sort(expected.begin(), expected.end(), by_place);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (!Near(actual[i].x, expected[i].x) ||
        !Near(actual[i].y, expected[i].y)) {
      ADD_FAILURE() << "hole " << i << " at " << actual[i].x << ", "
                    << actual[i].y << ", expected " << expected[i].x << ", "
                    << expected[i].y;
      return;
    }
  }
}

// The tests rely on the order inside each entry: the cycle option stands first, where it is
// compared with "--cycle=peck", and the last option labels the trace. Neither peck divides the
// depth of 1.6 evenly: three of 0.5 leave 0.1, two of 0.7 leave 0.2, so the last peck has to be a
// shorter one.
const std::vector<std::vector<std::string>> kCycles = {
    {"--cycle=plain"},
    {"--cycle=dwell", "--dwell=0.5"},
    {"--cycle=peck", "--peck=0.5"},
    {"--cycle=peck", "--peck=0.7", "--retract=1"},
};

// Takes the first list by value and appends to that copy, so a shared list such as `common` stays
// unchanged from one run to the next.
std::vector<std::string> Args(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(MachineLinuxCnc, EveryCorpusProgramDrillsEachHoleOnceWithTheSpindleOn) {
  const std::string rs274 = FindOnPath("rs274");
  if (rs274.empty()) {
    GTEST_SKIP() << "rs274 (Debian's linuxcnc-uspace) is not installed";
  }
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  for (const std::string& file : files) {
    for (const char* tools : {"-tn", "-t"}) {
      CTempDir dir;
      // Slots are rows of holes of a machine's own spacing (the generic
      // list keeps the cusp's): BoardSlots checks them; here the holes.
      const std::vector<std::string> common = {
          "-i" + file, tools, "--units=mm", "-z-1.6", "-Z3", "--slots=skip"};
      if (RunQuenlith(Args(common, {"-ogeneric.nc"}), dir.path()).exit_status !=
          0) {
        continue;  // not a drill file: nothing to compare with
      }
      const std::vector<Point> expected =
          GenericHoles(ReadFile(dir / "generic.nc"));
      for (const std::vector<std::string>& cycle : kCycles) {
        SCOPED_TRACE(file + " " + tools + " " + cycle.back());
        const ProgramRun run = RunQuenlith(
            Args(Args(common, {"-ojob.ngc", "--machine=linuxcnc", "--feed=100",
                               "--spindle=10000", "--tool-table=job.tbl"}),
                 cycle),
            dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.out;
        std::string canon;
        ASSERT_EQ(RunInterpreter(rs274, dir, "job.ngc", "job.tbl", &canon), 0)
            << ReadFile(dir / "interp.log");
        const Drilled drilled = FromCanon(canon, -1.6);
        ExpectSameHoles(drilled.holes, expected);
        EXPECT_EQ(drilled.feeds_without_spindle, 0u);
        if (cycle[0] != "--cycle=peck") {
          EXPECT_EQ(drilled.feeds, expected.size());
        }
      }
    }
  }
}

// GRBL 1.1's words, once spaces and comments are stripped.
const std::set<std::string> kGrblG = {
    "0",    "1",  "2",    "3",    "4",    "10",   "17",   "18",   "19",   "20",
    "21",   "28", "28.1", "30",   "30.1", "38.2", "38.3", "38.4", "38.5", "40",
    "43.1", "49", "53",   "54",   "55",   "56",   "57",   "58",   "59",   "61",
    "80",   "90", "91",   "91.1", "92",   "92.1", "93",   "94"};
// M6 is absent on purpose: GrblFault lets it pass by a separate rule when the caller asks for it.
const std::set<std::string> kGrblM = {"0", "1", "2", "30", "3",
                                      "4", "5", "8", "9"};

// Checks one program against GRBL 1.1 and returns the first fault, or "".
// Counts in *full_depth the feeds to `depth`. Under `allow_m6` a line "M6"
// on its own is the one word outside the list.
std::string GrblFault(const std::string& program, double depth, bool allow_m6,
                      std::vector<Point>* full_depth) {
  // Group 1 is the letter and group 2 the number, which must end in a digit: "X1." leaves its
  // point behind and is reported as not a word. Static, so the pattern is compiled once and not at
  // each call.
  static const std::regex kWord("([A-Z])([-+]?[0-9]*\\.?[0-9]+)");
  // Kept across lines, since a feed rate stays in force until the next F word.
  bool feed_set = false;
  // The position is also carried from line to line, because a plunge such as "G1 Z-1.600" names no
  // X or Y of its own.
  double x = 0, y = 0;
  int number = 0;
  for (const std::string& raw : TextLines(program)) {
    ++number;
    const std::string at = "line " + std::to_string(number) + ": " + raw;
    std::string line;
    // A semicolon within parentheses belongs to the comment and does not end the line: "G1 Z-1 (a;
    // b) F90" becomes "G1Z-1F90".
    int depth_of_comment = 0;
    for (char c : raw) {
      if (c == '(') {
        ++depth_of_comment;
      } else if (c == ')') {
        --depth_of_comment;
      } else if (c == ';' && depth_of_comment == 0) {
        break;
      } else if (depth_of_comment == 0 && c != ' ') {
        line += c;
      }
    }
    // Measured after stripping, so comments and spaces do not count: 79 characters pass, 80 fail.
    if (line.size() > 79) {
      return at + " (longer than 79)";
    }
    // The comparison is with the whole stripped line. "T1 M6" becomes "T1M6", gets no exemption
    // and fails below on its M word.
    if (allow_m6 && line == "M6") {
      continue;
    }
    // Taking out every well-formed word must leave nothing. A lower-case "g1" or a letter without
    // a number remains and is quoted in the fault.
    std::string rest = std::regex_replace(line, kWord, "");
    if (!rest.empty()) {
      return at + " (not a word: " + rest + ")";
    }
    // These flags start afresh on each line, so motion modes are not followed: a plunge counts
    // when its own line carries the G1.
    bool g1 = false;
    bool has_z = false;
    double z = 0;
    bool g10 = false;
    bool has_x = false;
    // Begin at the current position, so a line with X alone keeps the old Y.
    double nx = x, ny = y;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), kWord);
         it != std::sregex_iterator(); ++it) {
      const std::string letter = (*it)[1];
      const std::string value = (*it)[2];
      if (letter == "G") {
        // Words are compared as text, not as numbers: "G1" is in the list, "G01" is not and would
        // be reported.
        if (kGrblG.count(value) == 0) {
          return at + " (G" + value + ")";
        }
        g1 = g1 || value == "1";
        g10 = g10 || value == "10";
      } else if (letter == "M") {
        if (kGrblM.count(value) == 0) {
          return at + " (M" + value + ")";
        }
      } else if (letter == "T") {
        // The value 255 itself is accepted.
        if (std::atof(value.c_str()) > 255) {
          return at + " (T above 255)";
        }
      } else if (letter == "F") {
        // Set while the words are read and tested after the loop, so an F on the same line as the
        // first G1 is early enough.
        feed_set = true;
      } else if (letter == "Z") {
        has_z = true;
        z = std::atof(value.c_str());
      } else if (letter == "X") {
        has_x = true;
        nx = std::atof(value.c_str());
      } else if (letter == "Y") {
        ny = std::atof(value.c_str());
      } else if (std::string("IJKLNPRS").find(letter) == std::string::npos) {
        // The letters in this string are accepted with any number; a letter not handled here or
        // above is a fault.
        return at + " (word " + letter + ")";
      }
    }
    // The coordinates of a G10 line set an offset and move nothing, so they must change neither
    // the tracked position nor the list of holes.
    if (g10) {
      continue;
    }
    if (g1 && !feed_set) {
      return at + " (G1 before any feed rate)";
    }
    if (has_x) {
      x = nx;
      y = ny;
    }
    // Uses the position updated just above, so a G1 that moves in X and reaches the depth in one
    // line is recorded at its end point.
    if (g1 && has_z && Near(z, depth)) {
      full_depth->push_back({x, y});
    }
  }
  // Reached when every line passed. After a fault the function has already returned, and
  // *full_depth holds just the feeds before that line.
  return "";
}

// The first line where two texts differ, both sides shown; "" when equal.
std::string FirstDifference(const std::string& actual,
                            const std::string& expected) {
  const std::vector<std::string> a = TextLines(actual);
  const std::vector<std::string> b = TextLines(expected);
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    const std::string left = i < a.size() ? a[i] : "(end)";
    const std::string right = i < b.size() ? b[i] : "(end)";
    if (left != right) {
      return "line " + std::to_string(i + 1) + ": " + left + " instead of " +
             right;
    }
  }
  return "";
}

// cncjs's gcode-interpreter (npm), where .ci/run installed it.
std::string SecondReading(const std::string& programs_dir,
                          const std::vector<std::string>& programs) {
  // The result goes into the directory of the programs, whose own names are numbers, so it
  // overwrites none of them.
  const std::string out = programs_dir + "/second.txt";
  // NODE_PATH lets the script find the package outside its own directory. The -1.6 is the full
  // depth and must match the -z of the conversions.
  std::string line =
      "NODE_PATH='" QUENLITH_GCODE_INTERPRETER_DIR
      "' node '" QUENLITH_SOURCE_DIR "/tests/grbl/full_depth_feeds.js' -1.6";
  for (const std::string& program : programs) {
    line += " '" + program + "'";
  }
  line += " >'" + out + "'";
  // A non-fatal check, because ASSERT_EQ cannot be used in a function that returns a value. The
  // caller's comparison still runs and shows what was printed.
  EXPECT_EQ(std::system(line.c_str()), 0);
  return ReadFile(out);
}

// Both are needed: node to run the script and the package directory for it to load. Without them
// the second reading is left out and the rest of the test still counts.
bool HasSecondReader() {
  return !FindOnPath("node").empty() &&
         FileExists(QUENLITH_GCODE_INTERPRETER_DIR "/gcode-interpreter");
}

TEST(MachineGrbl, EveryCorpusProgramPassesTheGrblWordList) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  // Under the sanitizers and under Wine each file runs one combination of
  // tool change and cycle, the combinations taken in turn: every file and
  // every combination is run, in a ninth of the time.
  const bool in_turn = kSanitizedBuild || TestingWindowsBuild();
  size_t file_index = 0;
  for (const std::string& file : files) {
    ++file_index;
    size_t combination = 0;
    CTempDir second;  // every program of this file, for the second reading
    std::string second_expected;
    int kept_count = 0;
    for (const char* tools : {"-tn", "-t"}) {
      CTempDir dir;
      // Slots are rows of holes of a machine's own spacing (the generic
      // list keeps the cusp's): BoardSlots checks them; here the holes.
      const std::vector<std::string> common = {
          "-i" + file, tools, "--units=mm", "-z-1.6", "-Z3", "--slots=skip"};
      if (RunQuenlith(Args(common, {"-ogeneric.nc"}), dir.path()).exit_status !=
          0) {
        continue;
      }
      const std::vector<Point> expected =
          GenericHoles(ReadFile(dir / "generic.nc"));
      for (const char* change : {"pause", "m6", "split"}) {
        for (const std::vector<std::string>& cycle : kCycles) {
          const size_t combinations = 3 * std::size(kCycles);
          if (in_turn &&
              combination++ % combinations != file_index % combinations) {
            continue;
          }
          SCOPED_TRACE(file + " " + tools + " " + change + " " + cycle.back());
          const ProgramRun run = RunQuenlith(
              Args(Args(common, {"-ojob.nc", "--machine=grbl", "--feed=100",
                                 "--spindle=10000", "--spinup=1",
                                 std::string("--tool-change=") + change}),
                   cycle),
              dir.path());
          ASSERT_EQ(run.exit_status, 0) << run.out;
          std::vector<Point> drilled;
          const bool split =
              std::string(change) == "split" && std::string(tools) == "-t";
          for (const std::string& name : dir.List()) {
            const bool is_part = name.rfind("job-T", 0) == 0;
            if ((split && is_part) || (!split && name == "job.nc")) {
              const size_t before = drilled.size();
              const std::string program = ReadFile(dir / name);
              const std::string fault = GrblFault(
                  program, -1.6, std::string(change) == "m6", &drilled);
              EXPECT_EQ(fault, "") << name;
              // Kept for the second reading, with what it must find.
              const std::string kept =
                  second.path() + "/" + std::to_string(++kept_count) + ".nc";
              WriteFile(kept, program);
              second_expected += "== " + kept + "\n";
              for (size_t i = before; i < drilled.size(); ++i) {
                char line[64];
                std::snprintf(line, sizeof line, "%.3f %.3f\n", drilled[i].x,
                              drilled[i].y);
                second_expected += line;
              }
            }
          }
          if (!split) {
            ExpectSameHoles(drilled, expected);
          } else {
            EXPECT_EQ(drilled.size(), expected.size());
          }
          for (const std::string& name : dir.List()) {
            if (name.rfind("job", 0) == 0) {
              std::remove((dir / name).c_str());
            }
          }
        }
      }
    }
    if (HasSecondReader() && kept_count > 0) {
      SCOPED_TRACE(file + ": cncjs's gcode-interpreter");
      std::vector<std::string> programs;
      for (int i = 1; i <= kept_count; ++i) {
        programs.push_back(second.path() + "/" + std::to_string(i) + ".nc");
      }
      EXPECT_EQ(FirstDifference(SecondReading(second.path(), programs),
                                second_expected),
                "");
    }
  }
}

// One small board per dialect and cycle, byte for byte: every machine row
// of the table has its goldens, so a new controller comes with them.
TEST(MachineGolden, SmallBoardPerDialectAndCycle) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> kCases = {
      {"plain", {}},
      {"dwell", {"--dwell=0.5"}},
      {"peck", {"--peck=0.6", "--retract=1"}}};
  for (size_t row = 0; row < DialectRowCount(); ++row) {
    const Dialect& dialect = DialectRows()[row];
    if (!dialect.sets_modes) {
      continue;  // the flat list has goldens of its own
    }
    const char* machine = dialect.name;
    for (const auto& [cycle, extra] : kCases) {
      const std::string name =
          std::string("board-") + machine + "-" + cycle + ".nc";
      SCOPED_TRACE(name);
      CTempDir dir;
      const ProgramRun run =
          RunQuenlith(Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-oout.nc",
                            "-t", std::string("--machine=") + machine,
                            "--units=mm", "--feed=120", "--spindle=10000",
                            "--spinup=2", "-z-1.6", "-Z3", "--cycle=" + cycle},
                           extra),
                      dir.path());
      ASSERT_EQ(run.exit_status, 0) << run.out;
      EXPECT_EQ(ReadFile(dir / "out.nc"),
                ReadFile(QUENLITH_TEST_DATA "/machine/" + name));
    }
  }
}

// Options that cannot make a runnable program stop before anything is
// written, each with its message.
TEST(MachineOptions, BadCombinationsAndValuesWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string grbl = "--machine=grbl";
  const Case kCases[] = {
      {{"--cycle=peck"},
       1,
       "Error: option --cycle is for a machine dialect: give "
       "--machine=linuxcnc or --machine=grbl\n"},
      {{"--spinup=2", "--machine=generic"},
       1,
       "Error: option --spinup is for a machine dialect: give "
       "--machine=linuxcnc or --machine=grbl\n"},
      {{"-z0", grbl, "--feed=100", "-u1"},
       1,
       "Error: --machine=grbl writes the units word (G20/G21), so the "
       "coordinates' unit must be known: give --units=mm or --units=inch\n"},
      {{"-z0", "--machine=linuxcnc", "--units=mm"},
       1,
       "Error: --machine=linuxcnc refuses a plunge without a feed rate: "
       "give --feed=<rate>\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--cycle=dwell"},
       1,
       "Error: --cycle=dwell needs --dwell=<seconds>\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--cycle=peck"},
       1,
       "Error: --cycle=peck needs --peck=<depth>\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--retract=6"},
       1,
       "Error: --retract must lie above the drilling depth (-z) and not "
       "above the safe height (-Z)\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--change-z=2"},
       1,
       "Error: --change-z is below the safe height (-Z)\n"},
      {{"-z0", "--machine=linuxcnc", "--units=mm", "--feed=1",
        "--tool-change=m6"},
       1,
       "Error: option --tool-change is not available with "
       "--machine=linuxcnc\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--tool-table=t.tbl"},
       1,
       "Error: option --tool-table is not available with --machine=grbl\n"},
      {{"--machine=fanuc"},
       1,
       "Error: value of option --machine is out of range\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--peck=-1", "--cycle=peck"},
       1,
       "Error: value of option --peck is out of range\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--change-xy=1"},
       1,
       "Error: value of option --change-xy is out of range\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--end-z=1e7"},
       1,
       "Error: value of option --end-z is out of range\n"},
      // A peck too small to count: refused before anything is written,
      // not a program without a plunge or one that grows without end.
      {{grbl, "--units=mm", "--feed=1", "-z-1.8", "--cycle=peck",
        "--peck=1e-20"},
       2,
       "Error: --peck gives more than 1000 pecks per hole from the R plane "
       "to the depth (-z)\n"},
      {{grbl, "--units=mm", "--feed=1", "-z-1.8", "--cycle=peck",
        "--peck=1e-5"},
       2,
       "Error: --peck gives more than 1000 pecks per hole from the R plane "
       "to the depth (-z)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    CTempDir dir;
    WriteFile(dir / "board.drl", "X1Y1\n");
    const ProgramRun run =
        RunQuenlith(Args({"-iboard.drl", "-t"}, c.args), dir.path());
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.out, Banner() + c.message);
    EXPECT_EQ(dir.List(), (Names{"board.drl"}));
  }
}

TEST(MachineFile, OptionsFromTheFileAndTheCommandLineWins) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "M48\nMETRIC\n%\nX1.0Y2.0\n");
  WriteFile(dir / "router.cfg",
            "# a router\nmachine = grbl\nunits=mm\nfeed = 120 # mm/min\n"
            "safe-z = 4\ndepth = -1\nrefine\n\n");
  ProgramRun run = RunQuenlith({"-iboard.drl", "--config=router.cfg",
                                "--feed=90", "-Z6", "--spindle=manual"},
                               dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  EXPECT_EQ(ReadFile(dir / "board.nc"),
            "G17 G21 G90 G94\r\nG0 Z6.000\r\nF90.000\r\n"
            "M0 (start the spindle by hand)\r\n"
            "G0 X1.000 Y2.000\r\nG1 Z-1.000\r\nG0 Z6.000\r\n"
            "G0 Z6.000\r\nM30\r\n");
}

// A machine file can hold the whole job, its drill files too: named from
// its own folder, it runs from anywhere as the same options do.
TEST(MachineFile, HoldsTheJobsDrillFilesBesideIt) {
  CTempDir dir;
  std::filesystem::create_directory(dir / "job");
  WriteFile(dir / "job/board-PTH.drl",
            "M48\nMETRIC\n%\nT1C0.8\nT1\nX1.0Y2.0\n");
  WriteFile(dir / "job/board-NPTH.drl",
            "M48\nMETRIC\n%\nT1C3.0\nT1\nX5.0Y5.0\n");
  WriteFile(dir / "job/board.quenlith.cfg",
            "input = board-PTH.drl\nadd = board-NPTH.drl\nmachine = grbl\n"
            "units = mm\nfeed = 120\ndepth = -1.8\n");
  const ProgramRun from_file =
      RunQuenlith({"--config=job/board.quenlith.cfg"}, dir.path());
  ASSERT_EQ(from_file.exit_status, 0) << from_file.out << from_file.err;
  const std::string program = ReadFile(dir / "job/board-PTH.nc");
  EXPECT_NE(program.find("X5.000 Y5.000"), std::string::npos) << program;
  const ProgramRun by_hand = RunQuenlith(
      {"-ijob/board-PTH.drl", "--add=job/board-NPTH.drl", "--machine=grbl",
       "--units=mm", "--feed=120", "-z-1.8", "-oby-hand.nc"},
      dir.path());
  ASSERT_EQ(by_hand.exit_status, 0) << by_hand.out;
  EXPECT_EQ(ReadFile(dir / "by-hand.nc"), program);
  // The command line's -i wins over the file's input, and --input is -i.
  WriteFile(dir / "other.drl", "M48\nMETRIC\n%\nT1C0.8\nT1\nX7.0Y7.0\n");
  for (const char* input : {"-iother.drl", "--input=other.drl"}) {
    SCOPED_TRACE(input);
    const ProgramRun other = RunQuenlith(
        {input, "--config=job/board.quenlith.cfg", "-oother.nc"}, dir.path());
    ASSERT_EQ(other.exit_status, 0) << other.out;
    EXPECT_NE(ReadFile(dir / "other.nc").find("X7.000 Y7.000"),
              std::string::npos);
  }
  // A machine file without an input, and no -i: the usage, as before.
  WriteFile(dir / "plain.cfg", "units = mm\n");
  const ProgramRun none = RunQuenlith({"--config=plain.cfg"}, dir.path());
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_NE(none.out.find("Usage:"), std::string::npos) << none.out;
}

// The machine files shipped in examples/ make runnable programs.
TEST(MachineFile, ShippedExamplesConvertTheSampleBoard) {
  for (const char* config : {"grbl-router.cfg", "linuxcnc-mill.cfg"}) {
    SCOPED_TRACE(config);
    CTempDir dir;
    const ProgramRun run =
        RunQuenlith({"-i" QUENLITH_EXAMPLES "/board.drl", "-oboard.nc", "-t",
                     std::string("--config=" QUENLITH_EXAMPLES "/") + config},
                    dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.out;
    // The input is read from the examples directory, so whatever lies in this fresh one was
    // written by the run.
    EXPECT_FALSE(dir.List().empty());
  }
}

TEST(MachineFile, BadFilesGiveTheirMessageAndWriteNothing) {
  struct Case {
    const char* text;
    int status;
    const char* message;
  };
  const Case kCases[] = {
      {"machine = grbl\nflip-x = 1\n", 2,
       "machine file router.cfg line 2: unknown option flip-x\n"},
      {"refin\n", 2,
       "machine file router.cfg line 1: unknown option refin; did you mean "
       "refine?\n"},
      {"feed = 1\nfeed = 2\n", 1,
       "Error in machine file \"router.cfg\" line 2: feed is given twice\n"},
      {"feed = fast\n", 1,
       "Error in machine file \"router.cfg\" line 1: value of option --feed "
       "is out of range\n"},
      {"feed\n", 1,
       "Error in machine file \"router.cfg\" line 1: value of option --feed "
       "is out of range\n"},
      {"config = other.cfg\n", 2,
       "machine file router.cfg line 1: unknown option config\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    CTempDir dir;
    WriteFile(dir / "board.drl", "X1Y1\n");
    WriteFile(dir / "router.cfg", c.text);
    const ProgramRun run =
        RunQuenlith({"-iboard.drl", "--config=router.cfg"}, dir.path());
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.out, Banner() + c.message);
    EXPECT_EQ(dir.List(), (Names{"board.drl", "router.cfg"}));
  }
  // Tested apart from the table, because here the directory must not contain the machine file.
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  const ProgramRun run =
      RunQuenlith({"-iboard.drl", "--config=missing.cfg"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(
      run.out,
      Banner() + "Error opening machine file \"missing.cfg\" for reading\n");
}

TEST(MachineSplit, OneProgramPerToolNamedAfterItsBit) {
  CTempDir dir;
  const ProgramRun run =
      RunQuenlith({"-z0", "-i" QUENLITH_EXAMPLES "/board.drl", "-oboard.nc",
                   "-t", "--machine=grbl", "--units=mm", "--feed=100",
                   "--spindle=10000", "--tool-change=split", "--report"},
                  dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  EXPECT_EQ(dir.List(), (Names{"board-T1-0.80mm.nc", "board-T2-1.00mm.nc"}));
  EXPECT_NE(run.out.find("Programs written, one per tool: board-T1-0.80mm.nc "
                         "board-T2-1.00mm.nc\n"),
            std::string::npos)
      << run.out;
  const std::string first = ReadFile(dir / "board-T1-0.80mm.nc");
  EXPECT_EQ(first.rfind("G17 G21 G90 G94\r\n", 0), 0u);
  EXPECT_EQ(first.find("M0"), std::string::npos);
  EXPECT_EQ(GenericHoles(first).size(), 4u);
}

TEST(MachineSplit, FilesOfAnEarlierRunAreNamedNotDeleted) {
  CTempDir dir;
  WriteFile(dir / "board-T3-1.20mm.nc", "an earlier tool\n");
  WriteFile(dir / "board-notes.txt", "unrelated\n");
  const ProgramRun run = RunQuenlith(
      {"-z0", "-i" QUENLITH_EXAMPLES "/board.drl", "-oboard.nc", "-t",
       "--machine=grbl", "--units=mm", "--feed=100", "--tool-change=split"},
      dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  EXPECT_NE(run.err.find("quenlith: warning: board-T3-1.20mm.nc is left "
                         "from an earlier run with other tools; it was kept "
                         "and is not part of this job\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(dir / "board-T3-1.20mm.nc"), "an earlier tool\n");
  EXPECT_EQ(dir.List(), (Names{"board-T1-0.80mm.nc", "board-T2-1.00mm.nc",
                               "board-T3-1.20mm.nc", "board-notes.txt"}));
}

// Tool numbers each controller takes: LinuxCNC 1, 2, 3 in the order the
// program uses them (the order the file defines them here), or the file's
// with --keep-tool-numbers; GRBL the file's unless one is above 255. A
// tool without holes gets no change.
TEST(MachineTools, NumberedAsTheControllerTakesThemAndEmptyOnesSkipped) {
  const char* kFile =
      "M48\nMETRIC\nT7C0.8\nT300C1.0\nT9C1.2\n%\nT300\nX1.0Y1.0\n"
      "T7\nX2.0Y2.0\nT9\nM30\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> changes;  // the tool lines, in order
    std::string report_line;           // "" when the file's are kept
  };
  const Case kCases[] = {
      {{"-z0", "--machine=linuxcnc"},
       {"T1 M6", "T2 M6"},
       "Tool numbers written: T7 as T1, T300 as T2\n"},
      {{"-z0", "--machine=linuxcnc", "--keep-tool-numbers"},
       {"T7 M6", "T300 M6"},
       ""},
      {{"-z0", "--machine=grbl", "--tool-change=m6"},
       {"T1", "T2"},
       "Tool numbers written: T7 as T1, T300 as T2\n"},
      {{"-z0", "--machine=grbl", "--tool-change=m6", "--keep-tool-numbers"},
       {"T1", "T2"},
       "Tool numbers written: T7 as T1, T300 as T2\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    CTempDir dir;
    WriteFile(dir / "board.drl", kFile);
    const ProgramRun run =
        RunQuenlith(Args({"-iboard.drl", "-oboard.nc", "-t", "--units=mm",
                          "--feed=100", "--report"},
                         c.args),
                    dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    std::vector<std::string> changes;
    for (const std::string& line : TextLines(ReadFile(dir / "board.nc"))) {
      if (!line.empty() && line[0] == 'T') {
        changes.push_back(line);
      }
    }
    EXPECT_EQ(changes, c.changes);
    const size_t at = run.out.find("Tool numbers written:");
    EXPECT_EQ(at == std::string::npos ? "" : run.out.substr(at), c.report_line);
  }
}

// The tool change's own moves: up to the change height, to the change
// position, G43, a probe onto the plate and the new zero, and the end
// position, as LinuxCNC's interpreter runs them.
TEST(MachineLinuxCnc, ChangePositionTouchOffAndEndAreRun) {
  const std::string rs274 = FindOnPath("rs274");
  if (rs274.empty()) {
    GTEST_SKIP() << "rs274 (Debian's linuxcnc-uspace) is not installed";
  }
  CTempDir dir;
  const ProgramRun run = RunQuenlith(
      {"-i" QUENLITH_EXAMPLES "/board.drl", "-ojob.ngc", "-t",
       "--machine=linuxcnc", "--units=mm", "--feed=100", "--spindle=9000",
       "--spinup=1", "--change-z=30", "--change-xy=5,6", "--touch-off=1.5",
       "--probe-xy=7,8", "--tool-length-offsets", "--end-z=40", "--end-xy=0,0",
       "--tool-table=job.tbl", "-z-1.6"},
      dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  std::string canon;
  ASSERT_EQ(RunInterpreter(rs274, dir, "job.ngc", "job.tbl", &canon), 0)
      << ReadFile(dir / "interp.log");
  // Each call is tied to an option above: the probe to --probe-xy=7,8, the dwell of one second to
  // --spinup=1. Their order is not checked here.
  for (const char* call :
       {"STRAIGHT_PROBE(7.0000, 8.0000, 0.0000", "USE_TOOL_LENGTH_OFFSET",
        "DWELL(1.0000)", "CHANGE_TOOL(1)", "CHANGE_TOOL(2)"}) {
    EXPECT_NE(canon.find(call), std::string::npos) << call;
  }
  // The last move goes to the end position at the end height.
  const size_t last = canon.rfind("STRAIGHT_TRAVERSE(");
  ASSERT_NE(last, std::string::npos);
  const std::string end = "STRAIGHT_TRAVERSE(0.0000, 0.0000, 40.0000,";
  EXPECT_EQ(canon.substr(last, end.size()), end);
  const Drilled drilled = FromCanon(canon, -1.6);
  // Both tools together; each hole must still reach the full depth after the touch-off and the
  // length offset.
  EXPECT_EQ(drilled.holes.size(), 7u);
  EXPECT_EQ(drilled.feeds_without_spindle, 0u);
}

}  // namespace

namespace {

// T1 drills a hole, T2 only mills two slots, T3 drills a 3 mm hole that
// the largest bit mills as a helix.
constexpr char kMilledSlotsFile[] =
    "M48\nMETRIC\nT1C0.8\nT2C1.0\nT3C3.0\n%\nT1\nX1.0Y1.0\nT2\n"
    "X2.0Y3.0G85X2.0Y9.0\nX5.0Y3.0G85X5.0Y9.0\nT3\nX20.0Y20.0\nM30\n";

// Slots that are milled stay with their tool whatever the program's
// shape: a tool of slots alone is a tool like any other, numbered and
// listed in the tool table, and split programs carry the slots and the
// helixes of their tool.
TEST(MachineSlots, MilledSlotsKeepTheirToolEverywhere) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kMilledSlotsFile);
  const ProgramRun linuxcnc =
      RunQuenlith({"-iboard.drl", "-oboard.nc", "-t", "--units=mm",
                   "--feed=100", "--machine=linuxcnc", "--slots=mill",
                   "--tool-table=board.tbl", "-z-1.6"},
                  dir.path());
  ASSERT_EQ(linuxcnc.exit_status, 0) << linuxcnc.out << linuxcnc.err;
  const std::string program = ReadFile(dir / "board.nc");
  EXPECT_EQ(program.find("T0 M6"), std::string::npos) << program;
  EXPECT_EQ(program.find("H0"), std::string::npos) << program;
  EXPECT_NE(program.find("T2 M6"), std::string::npos) << program;
  const std::string table = ReadFile(dir / "board.tbl");
  EXPECT_NE(table.find("T2 P2 D1.0000"), std::string::npos) << table;

  const ProgramRun split = RunQuenlith(
      {"-iboard.drl", "-oboard.nc", "-t", "--units=mm", "--feed=100",
       "--machine=grbl", "--tool-change=split", "--slots=mill",
       "--bits=0.8,1.0,2.0", "--mill-larger", "-z-1.6"},
      dir.path());
  ASSERT_EQ(split.exit_status, 0) << split.out << split.err;
  ASSERT_TRUE(FileExists(dir / "board-T2-1.00mm.nc")) << split.out;
  const std::string slots = ReadFile(dir / "board-T2-1.00mm.nc");
  // Each slot: down at one end, one feed to the other.
  EXPECT_NE(slots.find("X2.000 Y9.000"), std::string::npos) << slots;
  EXPECT_NE(slots.find("X5.000 Y9.000"), std::string::npos) << slots;
  // The 3 mm hole is milled with the 2 mm bit, not drilled with it.
  const std::string helix = ReadFile(dir / "board-T3-2.00mm.nc");
  EXPECT_NE(helix.find("G2"), std::string::npos) << helix;
}

}  // namespace

namespace {

// A machine file or a GRBL dump is read whole or the run fails, naming
// it: a folder, a device without end, a file over 1 MiB.
TEST(MachineFile, ReadWholeOrTheRunFails) {
  struct Case {
    std::string option;
    std::string message;
  };
  const std::string kTooLarge = std::string(1 << 20, '#') + "\n";
  CTempDir dir;
  WriteFile(dir / "board.drl", "M48\nMETRIC\n%\nX1.0Y2.0\n");
  WriteFile(dir / "large.cfg", kTooLarge);
  WriteFile(dir / "exact.cfg", std::string((1 << 20) - 1, '#') + "\n");
  ASSERT_EQ(std::system(("mkdir '" + dir / "folder" + "'").c_str()), 0);
  std::vector<Case> cases = {
      {"--config=folder",
       "Error opening machine file \"folder\" for reading\n"},
      {"--config=large.cfg",
       "Error: the machine file \"large.cfg\" holds more than 1048576 "
       "bytes\n"},
      {"--grbl-settings=large.cfg",
       "Error: the GRBL settings \"large.cfg\" holds more than 1048576 "
       "bytes\n"},
  };
  if (!TestingWindowsBuild()) {
    cases.push_back({"--config=/dev/zero",
                     "Error: the machine file \"/dev/zero\" holds more than "
                     "1048576 bytes\n"});
    cases.push_back({"--grbl-settings=/dev/zero",
                     "Error: the GRBL settings \"/dev/zero\" holds more than "
                     "1048576 bytes\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const ProgramRun run =
        RunQuenlith({"-z0", "-iboard.drl", "-oboard.nc", "--machine=grbl",
                     "--units=mm", "--feed=100", c.option},
                    dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() + c.message);
    EXPECT_FALSE(FileExists(dir / "board.nc"));
  }
  // Exactly 1 MiB is still a machine file.
  EXPECT_EQ(RunQuenlith({"-z0", "-iboard.drl", "-oboard.nc", "--machine=grbl",
                         "--units=mm", "--feed=100", "--config=exact.cfg"},
                        dir.path())
                .exit_status,
            0);
}

}  // namespace

namespace {

// A bit that drills some holes and mills larger ones (--bits with
// --mill-larger) is one tool: one change, one line of the tool table, one
// program of a split, its holes and then its helixes.
TEST(MachineTools, ABitThatDrillsAndMillsIsOneBlock) {
  CTempDir dir;
  WriteFile(dir / "board.drl",
            "M48\nMETRIC\nT1C1.0\nT2C3.0\nT3C0.8\n%\nT1\nX1.0Y1.0\nX2.0Y1.0\n"
            "T2\nX10.0Y10.0\nT3\nX5.0Y5.0\n");
  const std::vector<std::string> common = {
      "-iboard.drl",   "-oboard.nc", "-t",
      "--units=mm",    "--feed=100", "--bits=0.8,1.0",
      "--mill-larger", "-z-1.6",     "--spindle=10000"};
  struct Case {
    std::vector<std::string> args;
    std::string change;  // the word of one bit change
  };
  const Case kCases[] = {
      {{"-z0", "--machine=linuxcnc", "--tool-table=board.tbl"}, " M6\r\n"},
      {{"-z0", "--machine=grbl", "--tool-change=pause"}, "M0 ("},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front());
    const ProgramRun run = RunQuenlith(Args(common, c.args), dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const std::string program = ReadFile(dir / "board.nc");
    // Two bits, two changes; the 1 mm bit drills, then mills the 3 mm hole.
    EXPECT_EQ(CountOf(program, c.change), 2u) << program;
    const size_t drilled = program.find("X2.000 Y1.000");
    const size_t milled = program.find("G2 X11.000 Y10.000");
    const size_t second = program.find(c.change, program.find(c.change) + 1);
    EXPECT_LT(drilled, milled);
    EXPECT_LT(milled, second);
  }
  EXPECT_EQ(ReadFile(dir / "board.tbl"),
            "T1 P1 D1.0000 ;1.00 mm drill\nT2 P2 D0.8000 ;0.80 mm drill\n");

  const ProgramRun split = RunQuenlith(
      Args(common, {"--machine=grbl", "--tool-change=split"}), dir.path());
  ASSERT_EQ(split.exit_status, 0) << split.out << split.err;
  const std::string bit = ReadFile(dir / "board-T1-1.00mm.nc");
  EXPECT_NE(bit.find("X2.000 Y1.000"), std::string::npos) << bit;
  EXPECT_NE(bit.find("G2 X11.000 Y10.000"), std::string::npos) << bit;
  EXPECT_FALSE(FileExists(dir / "board-T2-1.00mm.nc"));
  EXPECT_TRUE(FileExists(dir / "board-T3-0.80mm.nc"));
}

}  // namespace

namespace {

// GRBL pauses for each bit and cannot jog in that hold: the pause says to
// set the bit to the same length, and a job that does not probe the new
// bit is told its choices once; one that probes, or splits, is not.
TEST(MachinePause, TheOperatorIsToldWhatToDoAtEachPause) {
  struct Case {
    std::vector<std::string> args;
    bool hint;
    const char* pause;  // the first pause line, or "" for none
  };
  const Case kCases[] = {
      {{}, true, "M0 (T1 0.800 mm; set it to the same length)"},
      {{"--touch-off=1.5"}, false, "M0 (T1 0.800 mm)"},
      {{"--tool-change=split"}, false, ""},
      {{"--tool-change=m6"}, false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pause);
    CTempDir dir;
    const ProgramRun run =
        RunQuenlith(Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-oout.nc", "-t",
                          "--machine=grbl", "--units=mm", "--feed=120",
                          "-z-1.6", "--spindle=10000"},
                         c.args),
                    dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    EXPECT_EQ(CountOf(run.err, "--touch-off=<plate thickness>"),
              c.hint ? 1u : 0u);
    const std::string program =
        FileExists(dir / "out.nc") ? ReadFile(dir / "out.nc") : "";
    if (c.pause[0] != '\0') {
      EXPECT_NE(program.find(std::string(c.pause) + "\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(program.find("M0 ("), std::string::npos);
    }
  }
}

}  // namespace

namespace {

// On a machine, a board of several sizes gets its tool changes without
// -t; a board of one size needs none; -tn still drills every size with one
// bit, and says so. --bits matches each tool's size, so it turns tool
// changes on too.
TEST(MachineTools, ChangesAreOnWhereTheBoardHasSeveralSizes) {
  const std::vector<std::string> grbl = {"--machine=grbl", "--units=mm",
                                         "--feed=100", "-z-1.6",
                                         "--spindle=10000"};
  const auto run = [&](const std::string& board, std::vector<std::string> extra,
                       std::string* err) {
    CTempDir dir;
    WriteFile(dir / "board.drl", board);
    std::vector<std::string> args = {"-iboard.drl", "-oout.nc"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun ran = RunQuenlith(args, dir.path());
    EXPECT_EQ(ran.exit_status, 0) << ran.out;
    *err = ran.err;
    return FileExists(dir / "out.nc") ? ReadFile(dir / "out.nc") : "";
  };
  const std::string two_sizes = ReadFile(QUENLITH_EXAMPLES "/board.drl");
  std::string err;
  const std::string by_default = run(two_sizes, grbl, &err);
  EXPECT_EQ(CountOf(by_default, "M0 ("), 2u);
  std::vector<std::string> with_t = grbl;
  with_t.emplace_back("-t");
  EXPECT_EQ(run(two_sizes, with_t, &err), by_default);
  std::vector<std::string> off = grbl;
  off.emplace_back("-tn");
  EXPECT_EQ(CountOf(run(two_sizes, off, &err), "M0 ("), 0u);
  EXPECT_NE(err.find("quenlith: warning: tool changes are off"),
            std::string::npos);
  // One size: the program of old, with no change at all.
  const std::string one_size =
      "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nX5.0Y2.0\nM30\n";
  const std::string one = run(one_size, grbl, &err);
  EXPECT_EQ(CountOf(one, "M0 ("), 0u);
  EXPECT_EQ(err.find("tool changes are off"), std::string::npos);
  EXPECT_EQ(run(one_size, off, &err), one);
  // --bits without -t: each tool gets its bit (no false "no diameter").
  const std::string bits =
      run(two_sizes, {"--units=mm", "--bits=0.8,1.0", "--report"}, &err);
  EXPECT_NE(bits, "");
}

}  // namespace

namespace {

// A milled slot is cut in passes of at most a step (the bit's diameter by
// default, --mill-step), to and fro; a drilled row's holes stand at least
// half the bit apart. The plain list keeps its one pass and its rows.
TEST(MachineSlots, MilledInPassesDrilledNoCloserThanHalfTheBit) {
  const std::string board =
      "M48\nMETRIC\nT1C1.000\nT2C3.000\n%\nT1\nX0.0Y0.0G85X10.0Y0.0\n"
      "T2\nX0.0Y10.0G85X9.0Y10.0\nM30\n";
  const auto program = [&](std::vector<std::string> extra) {
    CTempDir dir;
    WriteFile(dir / "board.drl", board);
    std::vector<std::string> args = {"-iboard.drl", "-oout.nc", "--units=mm",
                                     "-t",          "-z-1.6",   "-Z3"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.out;
    return ReadFile(dir / "out.nc");
  };
  const std::vector<std::string> grbl = {"--machine=grbl", "--feed=100"};
  // 1.6 mm deep: two passes of a 1 mm bit, one of a 3 mm bit; with
  // --mill-step=0.5 four and four.
  std::vector<std::string> mill = grbl;
  mill.emplace_back("--slots=mill");
  const std::string passes = program(mill);
  EXPECT_NE(passes.find("G1 Z-1.000\r\nG1 X10.000 Y0.000\r\nG1 Z-1.600\r\n"
                        "G1 X0.000 Y0.000\r\n"),
            std::string::npos)
      << passes;
  EXPECT_NE(passes.find("G1 Z-1.600\r\nG1 X9.000 Y10.000\r\n"),
            std::string::npos);
  std::vector<Point> full_depth;
  EXPECT_EQ(GrblFault(passes, -1.6, false, &full_depth), "");
  mill.emplace_back("--mill-step=0.5");
  const std::string fine = program(mill);
  EXPECT_EQ(GrblFault(fine, -1.6, false, &full_depth), "");
  EXPECT_EQ(CountOf(fine, "G1 Z-0.500\r\n"), 2u);
  EXPECT_EQ(CountOf(fine, "G1 Z-1.600\r\n"), 2u);
  // The plain list: one pass at full depth, as before.
  const std::string plain = program({"--slots=mill"});
  EXPECT_EQ(CountOf(plain, "G1 Z-1.000"), 0u);
  EXPECT_NE(plain.find("G1 Z-1.600\r\nG1 X10.000 Y0.000\r\n"),
            std::string::npos);
  // A 3 mm bit's row over 9 mm: holes 1.5 mm apart on a machine (7), the
  // cusp's 0.768 mm in the plain list (13).
  std::vector<std::string> drill = grbl;
  drill.emplace_back("--slots=drill");
  EXPECT_EQ(CountOf(program(drill), "Y10.000\r\nG1 Z-1.600"), 7u);
  EXPECT_EQ(CountOf(program({"--slots=drill"}), "Y10.000\r\nG1 Z-1.600"), 13u);
}

}  // namespace

namespace {

// --bit-file: each tool is drilled with its bit's feed and speed, as
// LinuxCNC reads the program (the canonical calls of rs274) and as GRBL's
// word list takes it; the report and the pause name the bit.
TEST(MachineBits, EachToolRunsAtItsBitsFeedAndSpeed) {
  CTempDir dir;
  WriteFile(dir / "bits.txt",
            "0.8 name=carbide-0.8 feed=60 spindle=20000\n"
            "1.0 name=carbide-1.0 feed=80 spindle=18000\n");
  const std::vector<std::string> common = {"-i" QUENLITH_EXAMPLES "/board.drl",
                                           "--units=mm",
                                           "--feed=100",
                                           "--spindle=10000",
                                           "-z-1.6",
                                           "-Z3",
                                           "--bit-file=bits.txt",
                                           "--report"};
  const std::string rs274 = FindOnPath("rs274");
  if (!rs274.empty()) {
    const ProgramRun run = RunQuenlith(
        Args(common,
             {"-ojob.ngc", "--machine=linuxcnc", "--tool-table=job.tbl"}),
        dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    EXPECT_NE(run.out.find("Bit 0.800 (carbide-0.8, F60.000, S20000) drills"),
              std::string::npos);
    std::string canon;
    ASSERT_EQ(RunInterpreter(rs274, dir, "job.ngc", "job.tbl", &canon), 0)
        << ReadFile(dir / "interp.log");
    // Each tool's feeds come after its own feed and speed.
    const size_t first = canon.find("SET_FEED_RATE(60.0000)");
    const size_t second = canon.find("SET_FEED_RATE(80.0000)");
    ASSERT_NE(first, std::string::npos) << canon;
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(canon.find("SET_SPINDLE_SPEED(0, 20000.0000)"),
              std::string::npos);
    EXPECT_LT(canon.find("SET_SPINDLE_SPEED(0, 20000.0000)"),
              canon.find("SET_SPINDLE_SPEED(0, 18000.0000)"));
  }
  const ProgramRun run =
      RunQuenlith(Args(common, {"-ogrbl.nc", "--machine=grbl"}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  const std::string program = ReadFile(dir / "grbl.nc");
  std::vector<Point> full_depth;
  EXPECT_EQ(GrblFault(program, -1.6, false, &full_depth), "");
  EXPECT_EQ(full_depth.size(), 7u);
  EXPECT_NE(program.find("M0 (T1 0.800 mm carbide-0.8 F60.000 S20000; set it "
                         "to the same length)\r\nF60.000\r\nM3 S20000\r\n"),
            std::string::npos)
      << program;
  EXPECT_NE(program.find("F80.000\r\nM3 S18000\r\n"), std::string::npos);
  // A bit's peck: the 0.8 mm bit pecks 0.4 deep (seven feeds a hole from
  // Z1 to -1.6), the 1.0 mm one by the command line's 2 (two).
  WriteFile(dir / "pecks.txt", "0.8 peck=0.4\n1.0\n");
  const ProgramRun pecked = RunQuenlith(
      Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-opeck.nc", "--units=mm",
            "--machine=grbl", "--feed=100", "-z-1.6", "-Z1", "--cycle=peck",
            "--peck=2", "--bit-file=pecks.txt"},
           {}),
      dir.path());
  ASSERT_EQ(pecked.exit_status, 0) << pecked.out;
  EXPECT_EQ(CountOf(ReadFile(dir / "peck.nc"), "G1 Z"), 4u * 7 + 3u * 2);
  // A name too long for GRBL's 79 characters is left out of the pause.
  WriteFile(dir / "long.txt",
            "0.8 name=a-carbide-bit-of-zero-point-eight-with-a-long-name "
            "feed=60\n1.0\n");
  ASSERT_EQ(RunQuenlith(Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-olong.nc",
                              "--units=mm", "--machine=grbl", "--feed=100",
                              "-z-1.6", "--bit-file=long.txt"},
                             {}),
                        dir.path())
                .exit_status,
            0);
  const std::string long_named = ReadFile(dir / "long.nc");
  EXPECT_EQ(GrblFault(long_named, -1.6, false, &full_depth), "");
  EXPECT_NE(long_named.find("M0 (T1 0.800 mm; set it to the same length)"),
            std::string::npos);
  // A line that is not a bit stops the run, nothing written.
  WriteFile(dir / "bad.txt", "0.8 name=a\n1.0 colour=red\n");
  const ProgramRun bad =
      RunQuenlith(Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-obad.nc",
                        "--units=mm", "--bit-file=bad.txt"},
                       {}),
                  dir.path());
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_EQ(bad.out, Banner() +
                         "Error in bit file \"bad.txt\" line 2: a bit is its "
                         "diameter, then name=, feed=, spindle=, peck= or "
                         "step= values\n");
  EXPECT_FALSE(FileExists(dir / "bad.nc"));
}

}  // namespace

namespace {

// The alignment pins' program passes GRBL's word list (their positions
// are checked in BoardAlignment).
TEST(MachineGrbl, AlignmentPinsPassTheWordList) {
  for (const char* side : {"--alignment-axis=x", "--mirror=y"}) {
    SCOPED_TRACE(side);
    CTempDir dir;
    const ProgramRun run =
        RunQuenlith({"-i" QUENLITH_EXAMPLES "/board.drl", "-oout.nc",
                     "--units=mm", "--machine=grbl", "--feed=100", "-z-1.6",
                     "--alignment-holes=3,4", side},
                    dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    std::vector<Point> full_depth;
    EXPECT_EQ(GrblFault(ReadFile(dir / "out.nc"), -1.6, false, &full_depth),
              "");
    EXPECT_EQ(full_depth.size(), 7u + 4u);
  }
}

}  // namespace
