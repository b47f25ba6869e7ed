/*
 * Turns drilling programs and interpreter traces back into lists of holes that can be compared.
 * GenericHoles gives the expected holes, FromCanon and GrblFault gather those that reach full
 * depth, and ExpectSameHoles matches two such lists whatever their order. GrblFault also stops at
 * the first line outside its word lists. SecondReading hands the programs to a node script, so
 * HasSecondReader has to be asked first. The functions share no changing state, only the constant
 * lists.
 */
#include "tests/e2e/machine_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/interpreter.h"
#include "tests/e2e/run_program.h"

std::vector<Point> GenericHoles(const std::string& program) {
  std::vector<Point> holes;
  for (const std::string& line : TextLines(program)) {
    Point p{};
    // Both numbers must be read, so a line with X alone or a Z move adds nothing. The depth is not
    // looked at: a rapid to X and Y counts as a hole by itself.
    if (std::sscanf(line.c_str(), "G0 X%lf Y%lf", &p.x, &p.y) == 2) {
      holes.push_back(p);
    }
  }
  return holes;
}

Drilled FromCanon(const std::string& canon, double depth) {
  Drilled drilled;
  bool turning = false;
  for (const std::string& line : TextLines(canon)) {
    if (line.find("START_SPINDLE_CLOCKWISE") != std::string::npos) {
      turning = true;
    } else if (line.find("STOP_SPINDLE_TURNING") != std::string::npos) {
      turning = false;
    }
    const size_t at = line.find("STRAIGHT_FEED(");
    if (at == std::string::npos) {
      continue;
    }
    double x = 0, y = 0, z = 0;
    std::sscanf(line.c_str() + at + 14, "%lf, %lf, %lf", &x, &y, &z);
    ++drilled.feeds;
    drilled.feeds_without_spindle += turning ? 0 : 1;
    // Partial pecks count as feeds but not as holes: feeds to -0.5, -1, -1.5 and -1.6 with a depth
    // of -1.6 add four feeds and one hole.
    if (Near(z, depth)) {
      drilled.holes.push_back({x, y});
    }
  }
  return drilled;
}

// Takes copies, so sorting leaves the caller's lists in their order. Duplicates count: a hole
// drilled twice fails the size check, which also keeps the index below within both lists.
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
      // Stops at the first mismatch, since one misplaced hole can shift the pairs after it and
      // bury the cause in failures.
      return;
    }
  }
}

const std::vector<std::vector<std::string>> kCycles = {
    {"--cycle=plain"},
    {"--cycle=dwell", "--dwell=0.5"},
    {"--cycle=peck", "--peck=0.5"},
    {"--cycle=peck", "--peck=0.7", "--retract=1"},
};

std::vector<std::string> Args(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Compared as text with the digits after the letter, so G1 is found but G01 would be reported.
const std::set<std::string> kGrblG = {
    "0",    "1",  "2",    "3",    "4",    "10",   "17",   "18",   "19",   "20",
    "21",   "28", "28.1", "30",   "30.1", "38.2", "38.3", "38.4", "38.5", "40",
    "43.1", "49", "53",   "54",   "55",   "56",   "57",   "58",   "59",   "61",
    "80",   "90", "91",   "91.1", "92",   "92.1", "93",   "94"};
const std::set<std::string> kGrblM = {"0", "1", "2", "30", "3",
                                      "4", "5", "8", "9"};

// Returning early leaves in *full_depth the holes found before the fault. The list is appended to,
// never cleared, so pass an empty one for each program.
std::string GrblFault(const std::string& program, double depth, bool allow_m6,
                      std::vector<Point>* full_depth) {
  static const std::regex kWord("([A-Z])([-+]?[0-9]*\\.?[0-9]+)");
  bool feed_set = false;
  double x = 0, y = 0;
  int number = 0;
  for (const std::string& raw : TextLines(program)) {
    ++number;
    const std::string at = "line " + std::to_string(number) + ": " + raw;
    std::string line;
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
    // Measured after comments and spaces are gone, so a long comment cannot make a line fail.
    if (line.size() > 79) {
      return at + " (longer than 79)";
    }
    // The M6 must be alone once stripped: "M6 (drill)" passes, while "T2 M6" goes on to the M
    // list, which lacks 6, and is reported.
    if (allow_m6 && line == "M6") {
      continue;
    }
    // Whatever is left after removing letter-number pairs is a fault: "X1." leaves "." because a
    // number must end in a digit.
    std::string rest = std::regex_replace(line, kWord, "");
    if (!rest.empty()) {
      return at + " (not a word: " + rest + ")";
    }
    bool g1 = false;
    bool has_z = false;
    double z = 0;
    bool g10 = false;
    bool has_x = false;
    // Starts from the last position, so a line with X alone keeps Y: from 1, 2 the word X5 leads
    // to 5, 2.
    double nx = x, ny = y;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), kWord);
         it != std::sregex_iterator(); ++it) {
      const std::string letter = (*it)[1];
      const std::string value = (*it)[2];
      if (letter == "G") {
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
        if (std::atof(value.c_str()) > 255) {
          return at + " (T above 255)";
        }
      } else if (letter == "F") {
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
        return at + " (word " + letter + ")";
      }
    }
    // The coordinates of a G10 line set offsets or stored positions and move nothing, so they must
    // not change x and y or count as a plunge.
    if (g10) {
      continue;
    }
    // Tested after all words are read, so an F on the same line as the G1 is enough. Once seen, a
    // feed rate holds for the rest of the program.
    if (g1 && !feed_set) {
      return at + " (G1 before any feed rate)";
    }
    if (has_x) {
      x = nx;
      y = ny;
    }
    // The position is updated first, so a G1 with X, Y and Z is recorded where it ends. G1 must
    // stand on the line itself; it is not carried over from an earlier one.
    if (g1 && has_z && Near(z, depth)) {
      full_depth->push_back({x, y});
    }
  }
  return "";
}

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

// The script is given -1.6 whatever depth the other checks use. A failing command is recorded as a
// test failure, but the function still returns what the output file holds.
std::string SecondReading(const std::string& programs_dir,
                          const std::vector<std::string>& programs) {
  const std::string out = programs_dir + "/second.txt";
  std::string line =
      "NODE_PATH='" QUENLITH_GCODE_INTERPRETER_DIR
      "' node '" QUENLITH_SOURCE_DIR "/tests/grbl/full_depth_feeds.js' -1.6";
  for (const std::string& program : programs) {
    line += " '" + program + "'";
  }
  line += " >'" + out + "'";
  EXPECT_EQ(std::system(line.c_str()), 0);
  return ReadFile(out);
}

bool HasSecondReader() {
  return !FindOnPath("node").empty() &&
         FileExists(QUENLITH_GCODE_INTERPRETER_DIR "/gcode-interpreter");
}
