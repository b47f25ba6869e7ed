// The checks the machine tests share: the holes a generic program or
// LinuxCNC's trace drills, GRBL 1.1's word list, and the options a test
// adds to a run.
#ifndef QUENLITH_TESTS_E2E_MACHINE_CHECKS_H_
#define QUENLITH_TESTS_E2E_MACHINE_CHECKS_H_

#include <cmath>
#include <set>
#include <string>
#include <vector>

using Names = std::vector<std::string>;

struct Point {
  double x, y;
};

// The holes the generic program drills, in order: the reference the
// machine programs are checked against.
std::vector<Point> GenericHoles(const std::string& program);

// What a trace shows: every feed move that reaches the full depth, where
// it is and whether the spindle turns there; and how many feeds in all.
struct Drilled {
  std::vector<Point> holes;
  size_t feeds_without_spindle = 0;
  size_t feeds = 0;
};

// Two coordinates of one place, within the programs' three decimals.
inline bool Near(double a, double b) { return std::fabs(a - b) < 6e-4; }

// LinuxCNC's canonical calls: START_SPINDLE_CLOCKWISE, STOP_SPINDLE_TURNING
// (also at every CHANGE_TOOL), STRAIGHT_FEED(x, y, z, ...).
Drilled FromCanon(const std::string& canon, double depth);

// The same holes, each once. Not in one order: a machine's program keeps
// the file's order of a tool where it is shorter than the ordering's,
// which the plain list does not.
void ExpectSameHoles(std::vector<Point> actual, std::vector<Point> expected);

extern const std::vector<std::vector<std::string>> kCycles;

std::vector<std::string> Args(std::vector<std::string> args,
                              const std::vector<std::string>& more);

extern const std::set<std::string> kGrblG;

// Checks one program against GRBL 1.1 and returns the first fault, or "".
// Counts in *full_depth the feeds to `depth`. Under `allow_m6` a line "M6"
// on its own is the one word outside the list.
std::string GrblFault(const std::string& program, double depth, bool allow_m6,
                      std::vector<Point>* full_depth);

// The first line where two texts differ, both sides shown; "" when equal.
std::string FirstDifference(const std::string& actual,
                            const std::string& expected);

// cncjs's gcode-interpreter (npm), where .ci/run installed it.
std::string SecondReading(const std::string& programs_dir,
                          const std::vector<std::string>& programs);

// True where the second reading can run.
bool HasSecondReader();

#endif  // QUENLITH_TESTS_E2E_MACHINE_CHECKS_H_
