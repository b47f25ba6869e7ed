/*
 * Feeds argument lists to ParseOptions and checks the settings, the run options and the next
 * action that come out, then checks how an output name is made from an input name. The parsing
 * cases go through one helper that starts from fresh defaults, so they share no state. Short keys
 * are lenient: text that is no number reads as 0 and unknown keys are skipped, while the long
 * names tested here report a bad value.
 */
#include "convert/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Scan {
  ScanResult result;
  ConvertSettings settings;
  RunOptions options;
};

// Puts the program name first, as in a real argv, so callers list just the options. A field that
// no argument touches keeps its default in the result.
Scan ScanArgs(std::vector<const char*> args) {
  args.insert(args.begin(), "quenlith");
  Scan scan;
  scan.result = ParseOptions(static_cast<int>(args.size()), args.data(),
                             &scan.settings, &scan.options);
  return scan;
}

TEST(ParseOptions, Defaults) {
  const Scan scan = ScanArgs({"-iboard.drl"});
  EXPECT_EQ(scan.result.action, SCAN_RUN);
  EXPECT_EQ(scan.settings.higher_val, 5.0);
  EXPECT_EQ(scan.settings.lower_val, 0.0);
  EXPECT_EQ(scan.settings.unit, 0.001);
  EXPECT_EQ(scan.settings.inv_vel_x, 1.0);
  EXPECT_EQ(scan.settings.distance_mode, DIST_2D);
  EXPECT_EQ(scan.options.input_file_name, "board.drl");
  EXPECT_EQ(scan.options.output_file_name, "");
  EXPECT_FALSE(scan.options.use_tools);
}

// Keys are case-sensitive: -z sets the lower height and -Z the higher one. Velocities are also
// kept as inverses, so -x4 gives 1/4 = 0.25 and -y0.5 gives 1/0.5 = 2.
TEST(ParseOptions, EveryKey) {
  const Scan scan = ScanArgs({"-ia.drl", "-ob.nc", "-x4", "-y0.5", "-t",
                              "-u0.01", "-z-1.6", "-Z2.25", "-s1d"});
  EXPECT_EQ(scan.options.input_file_name, "a.drl");
  EXPECT_EQ(scan.options.output_file_name, "b.nc");
  EXPECT_EQ(scan.settings.vel_x, 4.0);
  EXPECT_EQ(scan.settings.inv_vel_x, 0.25);
  EXPECT_EQ(scan.settings.inv_vel_y, 2.0);
  EXPECT_TRUE(scan.options.use_tools);
  EXPECT_EQ(scan.settings.unit, 0.01);
  EXPECT_EQ(scan.settings.lower_val, -1.6);
  EXPECT_EQ(scan.settings.higher_val, 2.25);
  EXPECT_EQ(scan.settings.distance_mode, DIST_1D);
}

// Every key has a long name, so that a machine file and the page can
// carry it: the two give the same settings, and a long value that is no
// usable number (which the key reads as 0) is an error.
TEST(ParseOptions, EveryKeyHasALongName) {
  const Scan keys = ScanArgs(
      {"-ia.drl", "-x4", "-y0.5", "-t", "-u0.01", "-z-1.6", "-Z2.25", "-s1d"});
  const Scan names = ScanArgs({"-ia.drl", "--x-velocity=4", "--y-velocity=0.5",
                               "--tool-changes", "--scale=0.01", "--depth=-1.6",
                               "--safe-z=2.25", "--distance=1d"});
  ASSERT_EQ(names.result.action, SCAN_RUN);
  EXPECT_EQ(names.settings.inv_vel_x, keys.settings.inv_vel_x);
  EXPECT_EQ(names.settings.inv_vel_y, keys.settings.inv_vel_y);
  EXPECT_EQ(names.options.use_tools, keys.options.use_tools);
  EXPECT_EQ(names.settings.unit, keys.settings.unit);
  EXPECT_EQ(names.settings.lower_val, keys.settings.lower_val);
  EXPECT_EQ(names.settings.higher_val, keys.settings.higher_val);
  EXPECT_EQ(names.settings.distance_mode, keys.settings.distance_mode);
  // The short keys let such values pass: -s3d leaves the distance mode as it was and -x-5 keeps
  // the inverse at 1. The long names must refuse them.
  for (const char* bad : {"--scale=0", "--scale=x", "--distance=3d",
                          "--x-velocity=-1", "--y-velocity="}) {
    const Scan scan = ScanArgs({"-ia.drl", bad});
    EXPECT_EQ(scan.result.action, SCAN_BAD_VALUE) << bad;
  }
  EXPECT_EQ(ScanArgs({"-ia.drl", "--distance=none"}).settings.distance_mode,
            DIST_NONE);
}

// Blanks around an argument and between the dash and the key are dropped, but a blank after the
// key belongs to the value, so "-i name" gives " name".
TEST(ParseOptions, TrimmingAndKeyValueSplitting) {
  EXPECT_EQ(ScanArgs({"-ia", " -u0.01 "}).settings.unit, 0.01);
  EXPECT_EQ(ScanArgs({"-ia", "- u0.01"}).settings.unit, 0.01);
  EXPECT_EQ(ScanArgs({"-i name"}).options.input_file_name, " name");
  EXPECT_EQ(ScanArgs({"\t-ia.drl\r\n"}).options.input_file_name, "a.drl");
  // The file name as its own argument is not an option: no input named.
  const Scan split = ScanArgs({"-i", "board.drl"});
  EXPECT_EQ(split.options.input_file_name, "");
  EXPECT_EQ(split.result.action, SCAN_NO_INPUT);
}

// In these lists -ia is an input file named "a", there so that the scan has an input. -I and -X
// are unknown keys, not other spellings of -i and -x, and a lone dash or a bare word is skipped
// too.
TEST(ParseOptions, LastValueWinsAndUnknownKeysAreIgnored) {
  const Scan scan =
      ScanArgs({"-ia", "-ib", "-Z1", "-Z3", "-I", "-X", "-q", "-", "x"});
  EXPECT_EQ(scan.options.input_file_name, "b");
  EXPECT_EQ(scan.settings.higher_val, 3.0);
  EXPECT_EQ(scan.result.action, SCAN_RUN);
}

// The leading number counts and the rest is dropped, so -Z7mm is 7. A bare -Z gives 0, not the
// default of 5.
TEST(ParseOptions, NumbersThatAreNotNumbersAreZero) {
  EXPECT_EQ(ScanArgs({"-ia", "-Z"}).settings.higher_val, 0.0);
  EXPECT_EQ(ScanArgs({"-ia", "-Zabc"}).settings.higher_val, 0.0);
  EXPECT_EQ(ScanArgs({"-ia", "-Z7mm"}).settings.higher_val, 7.0);
}

// An inverse is taken of positive velocities only, so -x0 never leads to a division by zero.
TEST(ParseOptions, VelocitiesAtOrBelowZeroKeepInverseOne) {
  EXPECT_EQ(ScanArgs({"-ia", "-x0"}).settings.inv_vel_x, 1.0);
  EXPECT_EQ(ScanArgs({"-ia", "-x-5"}).settings.inv_vel_x, 1.0);
  EXPECT_EQ(ScanArgs({"-ia", "-y-5"}).settings.inv_vel_y, 1.0);
  EXPECT_EQ(ScanArgs({"-ia", "-x4"}).settings.inv_vel_x, 0.25);
}

TEST(ParseOptions, ToolSwitch) {
  for (const char* on : {"-t", "-ty", "-t1", "-tyes"}) {
    SCOPED_TRACE(on);
    EXPECT_TRUE(ScanArgs({"-ia", on}).options.use_tools);
  }
  for (const char* off : {"-tn", "-t0", "-tY", "-ttrue"}) {
    SCOPED_TRACE(off);
    // The -t before it turns tool changes on, so a false result shows that the second argument
    // turned them off and is not just the default.
    EXPECT_FALSE(ScanArgs({"-ia", "-t", off}).options.use_tools);
  }
}

TEST(ParseOptions, DistanceModes) {
  struct Case {
    const char* arg;
    DistanceMode mode;
  };
  const Case kCases[] = {{"-snone", DIST_NONE},   {"-s1d", DIST_1D},
                         {"-snone1d", DIST_NONE}, {"-s3d", DIST_2D},
                         {"-sx2d", DIST_2D},      {"-s", DIST_2D}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(ScanArgs({"-ia", c.arg}).settings.distance_mode, c.mode);
  }
  // An unknown word leaves the mode alone: -s3d after -s1d stays 1D. In the table above the same
  // -s3d gives 2D because that is the default.
  EXPECT_EQ(ScanArgs({"-ia", "-s1d", "-s3d"}).settings.distance_mode, DIST_1D);
}

// Help comes before a missing input, and a missing input before a bad value. 1e999 is too large
// for a double, so it is a bad value, but it is reported only when an input is named and no help
// is asked for.
TEST(ParseOptions, WhatHappensNext) {
  EXPECT_EQ(ScanArgs({}).result.action, SCAN_NO_INPUT);
  EXPECT_EQ(ScanArgs({"-h", "-ia"}).result.action, SCAN_HELP);
  EXPECT_EQ(ScanArgs({"-?"}).result.action, SCAN_HELP);
  EXPECT_EQ(ScanArgs({"-h", "-Z1e999"}).result.action, SCAN_HELP);
  EXPECT_EQ(ScanArgs({"-Z1e999"}).result.action, SCAN_NO_INPUT);
  const Scan high = ScanArgs({"-ia", "-Z1e999"});
  EXPECT_EQ(high.result.action, SCAN_BAD_VALUE);
  EXPECT_EQ(high.result.bad_option, "-Z");
  const Scan low = ScanArgs({"-ia", "-z-1e999"});
  EXPECT_EQ(low.result.action, SCAN_BAD_VALUE);
  EXPECT_EQ(low.result.bad_option, "-z");
}

// A name with no dot at all comes back unchanged, and so does one that already ends in .nc, so the
// result can equal the input name. If the only dot is in a folder's name, .nc is appended.
TEST(DeriveOutputName, ReplacesWhatFollowsTheLastDot) {
  EXPECT_EQ(DeriveOutputName("board.drl"), "board.nc");
  EXPECT_EQ(DeriveOutputName("a.b.c"), "a.b.nc");
  EXPECT_EQ(DeriveOutputName("board."), "board.nc");
  EXPECT_EQ(DeriveOutputName("board"), "board");
  // A dot in a folder's name is not the file's extension.
  EXPECT_EQ(DeriveOutputName("dir.v2/board"), "dir.v2/board.nc");
  EXPECT_EQ(DeriveOutputName("dir.v2\\board"), "dir.v2\\board.nc");
  EXPECT_EQ(DeriveOutputName("dir.v2/board.drl"), "dir.v2/board.nc");
  EXPECT_EQ(DeriveOutputName("board.nc"), "board.nc");
}

}  // namespace
