// LinuxCNC's interpreter rs274 for the end-to-end tests: runs a program
// with a tool table and reads the canonical moves it prints.
#ifndef QUENLITH_TESTS_E2E_INTERPRETER_H_
#define QUENLITH_TESTS_E2E_INTERPRETER_H_

#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

// The full path of `name` on PATH, or "".
std::string FindOnPath(const std::string& name);

// LinuxCNC's interpreter, for a test that checks a program with it:
//   const std::string rs274 = RequireRs274();
//   if (rs274.empty()) { return; }
// Where it is not installed the test is skipped, and says so.
std::string RequireRs274();

// The lines of `text`, without their CR LF or LF.
std::vector<std::string> TextLines(const std::string& text);

// Runs rs274 on `program` in `dir` with the tool table `table` (both names
// in `dir`); the canonical calls go to *canon. Returns its exit status.
int RunInterpreter(const std::string& rs274, const CTempDir& dir,
                   const std::string& program, const std::string& table,
                   std::string* canon);

// One STRAIGHT_FEED or ARC_FEED of a trace: where it starts and ends, the
// tool in the spindle, whether the spindle turns.
struct TraceFeed {
  double from_x = 0, from_y = 0, from_z = 0;
  double x = 0, y = 0, z = 0;
  bool arc = false;
  double arc_center_x = 0, arc_center_y = 0;  // arcs only
  int tool = 0;
  bool turning = false;
};

// The feeds of a trace in order, the position carried through traverses.
std::vector<TraceFeed> TraceFeeds(const std::string& canon);

#endif  // QUENLITH_TESTS_E2E_INTERPRETER_H_
