#include "gcode/job_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const Dialect& Grbl() { return *FindDialect("grbl"); }
const Dialect& LinuxCnc() { return *FindDialect("linuxcnc"); }

double Seconds(const std::string& program, const Dialect& dialect = Grbl(),
               const MotionLimits& limits = MotionLimits()) {
  CJobTimer timer(limits, dialect);
  EXPECT_TRUE(timer.Write(program));
  return timer.Finish().seconds;
}

// At GRBL 1.1's defaults (500 mm/min, 10 mm/s^2 on every axis, junction
// deviation 0.01 mm), with the times worked out by hand: t = 2 sqrt(L/a)
// for a move too short to reach full speed, v/a up and down plus the rest
// at v for a long one.
TEST(JobTime, MovesTimedAsThePlannerRunsThem) {
  struct Case {
    const char* what;
    std::string program;
    double seconds;
  };
  MotionLimits unequal;
  unequal.max_rate = {1000, 500, 500};
  const Case kCases[] = {
      // 1 mm never reaches 8.333 mm/s: 2 sqrt(1 / 10).
      {"short", "G21 G90\nG0 X1\n", 0.632456},
      // 100 mm: 2 * 0.8333 s speeding up and down over 3.472 mm each,
      // 93.056 mm at 8.333 mm/s.
      {"long", "G21 G90\nG0 X100\n", 12.833333},
      // Inch words are millimetres to the planner: 1 inch = 25.4 mm, at
      // 8.333 mm/s after 0.8333 s up and down: 3.881 s.
      {"inch", "G20 G90\nG0 X1\n", 3.881333},
      // A feed move of 20 mm at F300 (5 mm/s): 0.5 s up and down, 17.5 mm
      // at speed.
      {"feed", "G21 G90 F300\nG1 X20\n", 4.5},
      // Straight on, two moves of 10 mm run as one of 20.
      {"straight on", "G21 G90 F300\nG1 X10\nG1 X20\n", 4.5},
      // A reversal stops: two moves of 10 mm from rest to rest, 2.5 s each.
      {"reversal", "G21 G90 F300\nG1 X10\nG1 X0\n", 5.0},
      // A dwell adds its seconds and stops the planner.
      {"dwell", "G21 G90 F300\nG1 X10\nG4 P2\nG1 X20\n", 7.0},
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(Seconds(c.program), c.seconds, 1e-5) << c.what;
  }
  // X30 Y40 with X at 1000 mm/min: Y's 500 mm/min over its 0.8 share
  // caps the move at 625 mm/min (10.417 mm/s), its acceleration at
  // 10 / 0.8 = 12.5 mm/s^2: 2 * 0.8333 s up and down over 4.340 mm each,
  // 41.319 mm at speed.
  EXPECT_NEAR(Seconds("G21 G90\nG0 X30 Y40\n", Grbl(), unequal), 5.633333,
              1e-5);
}

// Joints of two 10 mm moves at F300 turning by 15, 45, 90 and 135
// degrees: the speed through the joint is v^2 = a d s / (1 - s), with
// s = sin(theta / 2), cos theta = -u1.u2, a the acceleration along u2 - u1
// and d = 0.01 mm. At 90 degrees: s = 0.7071, a = 14.142 mm/s^2, v =
// 0.5843 mm/s; each move then takes 0.5 s to full speed, (5 - 0.5843)/10 s
// down, and 7.517 mm at 5 mm/s. At 15 degrees v is 3.419 mm/s, under the
// 5 mm/s of the moves: the junction deviation limit, not the feed, holds.
TEST(JobTime, JointsCarryTheJunctionDeviationSpeed) {
  struct Case {
    const char* program;
    double seconds;
  };
  const Case kCases[] = {
      {"G21 G90 F300\nG1 X10\nG1 X19.659258 Y2.588190\n", 4.540627},  // 15
      {"G21 G90 F300\nG1 X10\nG1 X17.071068 Y7.071068\n", 4.680316},  // 45
      {"G21 G90 F300\nG1 X10\nG1 Y10\n", 4.889966},                   // 90
      {"G21 G90 F300\nG1 X10\nG1 X2.928932 Y7.071068\n", 4.810479},   // 135
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(Seconds(c.program), c.seconds, 1e-4) << c.program;
  }
}

// LinuxCNC's G83 as it expands it, at GRBL's default constants (10 mm/s^2,
// 8.333 mm/s), with its planner's measured shares of the acceleration:
// the climb to Z3 turns a corner into the rapid over to the hole, and that
// one into the rapid down to R: 2 sqrt(3 / 9) and 2.126 s at 90 %. Then,
// at all of it, the rapid down to R1 before the first feed, and pecks of
// 0.6 mm at F120 (2 mm/s), each out to R and back down to 0.254 mm above
// the last, every move reversing or following straight on by a move of
// the other kind; the last retract goes on straight to the height the
// cycle began at (G98) without a stop, 4.6 mm: 14.051 s, worked out move
// by move.
TEST(JobTime, PeckCycleExpandedAsLinuxCncRunsIt) {
  EXPECT_NEAR(Seconds("G21 G90 F120\nG0 Z3\nG98 G83 X10 Y0 Z-1.6 R1 Q0.6\n"
                      "G80\n",
                      LinuxCnc()),
              14.050609, 1e-5);
}

// LinuxCNC's planner, as measured headless: a move ending at a corner
// reaches 90 % of the set acceleration, one that reverses all of it, and
// a G0 or G1 at whose end the queue stops half of it; straight on, a move
// keeps its speed into the next; a tool change takes 0.25 s.
TEST(JobTime, LinuxCncPlannersSharesOfTheAcceleration) {
  struct Case {
    const char* what;
    std::string program;
    double seconds;
  };
  const double end = 2 * std::sqrt(1 / 5.0);  // 1 mm at 5 mm/s^2
  const Case kCases[] = {
      {"the end", "G21 G90\nG0 X1\n", end},
      {"a reversal", "G21 G90\nG0 X1\nG0 X0\n", 2 * std::sqrt(0.1) + end},
      {"a corner", "G21 G90\nG0 X1\nG0 Y1\n", 2 * std::sqrt(1 / 9.0) + end},
      {"a dwell", "G21 G90\nG0 X1\nG4 P1\n", end + 1},
      {"a spindle word", "G21 G90\nG0 X1\nM5\nG0 X0\n", 2 * end},
      // At F60 (1 mm/s) 0.1 s up, 20 mm less 0.15 at speed, 0.2 s down.
      {"straight on", "G21 G90 F60\nG1 X10\nG1 X20\n", 20.15},
      {"a change", "G21 G90\nT1 M6\n", 0.25},
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(Seconds(c.program, LinuxCnc()), c.seconds, 1e-6) << c.what;
  }
  // GRBL: the whole acceleration and no time of its own for a change.
  EXPECT_NEAR(Seconds("G21 G90\nG0 X1\n", Grbl()), 2 * std::sqrt(1 / 10.0),
              1e-9);
  EXPECT_NEAR(Seconds("G21 G90\nM0 (T1 0.800 mm)\n", Grbl()), 0, 1e-9);
}

// Its first feed after M3 waits 1.4 s for the spindle's speed, of which a
// dwell (or the moves) since M3 count.
TEST(JobTime, LinuxCncWaitsForTheSpindle) {
  const std::string feed = "G21 G90 F60\nG1 X1\n";
  const double moving = Seconds(feed, LinuxCnc());
  EXPECT_NEAR(Seconds("G21 G90 F60\nM3 S1000\nG1 X1\n", LinuxCnc()),
              moving + 1.4, 1e-9);
  // A dwell of 1 s after M3 leaves 0.4 s to wait; one of 2 s none.
  EXPECT_NEAR(Seconds("G21 G90 F60\nM3 S1000\nG4 P1\nG1 X1\n", LinuxCnc()),
              moving + 1.4, 1e-9);
  EXPECT_NEAR(Seconds("G21 G90 F60\nM3 S1000\nG4 P2\nG1 X1\n", LinuxCnc()),
              moving + 2, 1e-9);
  // Only the first feed waits; --spindle-wait sets the wait.
  EXPECT_NEAR(Seconds("G21 G90 F60\nM3 S1000\nG1 X1\nG1 X0\n", LinuxCnc()),
              Seconds("G21 G90 F60\nG1 X1\nG1 X0\n", LinuxCnc()) + 1.4, 1e-9);
  MotionLimits waits;
  waits.spindle_wait = 3.0;
  EXPECT_NEAR(Seconds("G21 G90 F60\nM3 S1000\nG1 X1\n", LinuxCnc(), waits),
              moving + 3, 1e-9);
  EXPECT_NEAR(Seconds("G21 G90 F60\nM3 S1000\nG1 X1\n", Grbl()),
              Seconds(feed, Grbl()), 1e-9);
}

// Tool changes start a block each and are counted, not timed; the blocks
// name their tools, whether the change is "T<n> M6", a pause that names
// the bit in a comment, or "T<n>" and "M6" on two lines.
TEST(JobTime, ToolChangesStartBlocksAndAreCountedApart) {
  CJobTimer timer(MotionLimits(), Grbl());
  ASSERT_TRUE(timer.Write(
      "G21 G90 F300\nT3 M6\nG1 X20\nM0 (T5 0.800 mm)\nG1 X40\nT7\nM6\n"
      "G4 P1.5\nM30\n"));
  const JobTime job = timer.Finish();
  EXPECT_EQ(job.tool_changes, 3);
  ASSERT_EQ(job.blocks.size(), 4u);
  EXPECT_EQ(job.blocks[1].tool, 3);
  EXPECT_NEAR(job.blocks[1].seconds, 4.5, 1e-9);
  EXPECT_EQ(job.blocks[2].tool, 5);
  EXPECT_NEAR(job.blocks[2].seconds, 4.5, 1e-9);
  EXPECT_EQ(job.blocks[3].tool, 7);
  EXPECT_NEAR(job.blocks[3].seconds, 1.5, 1e-9);
  EXPECT_NEAR(job.seconds, 10.5, 1e-9);
  EXPECT_FALSE(job.feed_unknown);
}

// The program arrives in pieces of any size, as the writer sends it.
TEST(JobTime, PiecesOfAnySizeGiveTheSameTime) {
  const std::string program =
      "G21 G90 F300\r\nG1 X10\r\nG1 Y10\r\nG0 Z5\r\nG0 X0 Y0\r\n";
  const double whole = Seconds(program);
  CJobTimer timer(MotionLimits(), Grbl());
  for (char c : program) {
    ASSERT_TRUE(timer.Write(std::string(1, c)));
  }
  EXPECT_DOUBLE_EQ(timer.Finish().seconds, whole);
}

}  // namespace

namespace {

// A pasted "$$" dump sets what it names and leaves the rest.
TEST(GrblSettings, RatesAccelerationsAndJunctionDeviation) {
  MotionLimits limits;
  EXPECT_EQ(ReadGrblSettings("$0=10\n$11=0.020\n$110=5000.000\r\n"
                             "  $111=4000 (y max rate, mm/min)\n$112=600\n"
                             "$120=200\n$121=150\n$122=50\n$130=300\nok\n",
                             &limits),
            7);
  EXPECT_EQ(limits.max_rate, (std::array<double, 3>{5000, 4000, 600}));
  EXPECT_EQ(limits.max_accel, (std::array<double, 3>{200, 150, 50}));
  EXPECT_EQ(limits.junction_deviation, 0.02);
  // Spaces about the '=' are a hand's; GRBL's own $11=0 keeps the default.
  MotionLimits spaced;
  EXPECT_EQ(ReadGrblSettings("$110 = 500\n$11=0\n", &spaced), 1);
  EXPECT_EQ(spaced.max_rate[0], 500);
  EXPECT_EQ(spaced.junction_deviation, MotionLimits().junction_deviation);
}

// A value the timing would use but cannot read is the dump's fault, at its
// line: never taken as a dump that has no such line.
TEST(GrblSettings, AValueThatIsNoNumberOrOutOfRangeNamesItsLine) {
  const struct {
    const char* dump;
    unsigned line;
    bool unreadable;
  } kCases[] = {
      {"$110=abc\n", 1, true},
      {"$0=1\n$110=nan\n", 2, true},
      {"$120=\n", 1, true},
      {"$111=inf\n", 1, true},
      {"$110=500\n$120=-5\n", 2, false},
      {"$112=0\n", 1, false},
      {"$11=50\n", 1, false},
  };
  for (const auto& c : kCases) {
    MotionLimits untouched;
    GrblSettingProblem problem;
    EXPECT_EQ(ReadGrblSettings(c.dump, &untouched, &problem), -1) << c.dump;
    EXPECT_EQ(problem.line, c.line) << c.dump;
    EXPECT_EQ(problem.unreadable, c.unreadable) << c.dump;
  }
}

}  // namespace
