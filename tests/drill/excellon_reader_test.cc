// Small drill files, each checked by hand: what --units reads from them.
#include "drill/excellon_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// "6.5" for 6.5000000000000004: fixtures are checked to a millionth.
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string number = text;
  // The point stops the trimming, so "100.000000" becomes "100." and then "100", with the zeros of
  // the whole part kept.
  number.erase(number.find_last_not_of('0') + 1);
  if (number.back() == '.') {
    number.pop_back();
  }
  // A tiny negative value prints as "-0.000000" and is trimmed to "-0"; showing it as "0" keeps
  // the sign of a rounding error out of the expected strings.
  return number == "-0" ? "0" : number;
}

// "T1: 1,2 3,4 | T2: 5,6": every slot with its holes.
std::string Describe(const CToolTable& table) {
  std::string text;
  for (int i = 0; i < table.slot_count(); ++i) {
    text += (i > 0 ? " | T" : "T") + std::to_string(table.tool(i)) + ":";
    for (const CDrillPoint& p : table.holes(i)) {
      text += " " + Number(p.x) + "," + Number(p.y);
    }
    // Cuts are listed after all holes of their slot, whatever their order in the file, so an
    // expected string can name a later hole first.
    for (const SlotCut& cut : table.cuts(i)) {
      text += " slot " + Number(cut.start.x) + "," + Number(cut.start.y) + "-" +
              Number(cut.end.x) + "," + Number(cut.end.y);
    }
  }
  return text;
}

std::string KindName(ExcellonWarningKind kind) {
  // There is no default label, so a compiler that checks switches over enums can point out a kind
  // without a name.
  switch (kind) {
  case WARN_UNKNOWN_CODE:
    return "unknown";
  case WARN_NO_UNITS:
    return "no-units";
  case WARN_BAD_NUMBER:
    return "bad-number";
  case WARN_SLOT_ENDS_ONLY:
    return "slot-ends";
  case WARN_CONTOUR:
    return "contour";
  case WARN_REPEAT_TOO_LARGE:
    return "repeat-large";
  }
  return "?";
}

// "unknown@5:G99 route=2 end@9:M30+1": the notes, in order.
std::string Describe(const ExcellonNotes& notes) {
  // Each part ends in a space and the last one is removed at the end, so notes with nothing to
  // tell give "", which most cases expect.
  std::string text;
  for (const ExcellonWarning& warning : notes.warnings) {
    text += KindName(warning.kind) + "@" + std::to_string(warning.line) +
            (warning.code.empty() ? "" : ":" + warning.code) + " ";
  }
  if (notes.route_moves_skipped > 0) {
    text += "route=" + std::to_string(notes.route_moves_skipped) + " ";
  }
  if (notes.coordinate_lines_after_end > 0) {
    text += "end@" + std::to_string(notes.end_line) + ":" + notes.end_code +
            "+" + std::to_string(notes.coordinate_lines_after_end) + " ";
  }
  if (!text.empty()) {
    text.pop_back();
  }
  return text;
}

struct Reading {
  ReadResult result;
  std::string holes;
  std::string notes;
};

// The survey has to run first over the same text, as the reader takes units and number format from
// the facts it collects. Table and notes are new for each call, so nothing carries over between
// readings.
Reading Read(const std::string& file, bool use_tools = false,
             LengthUnit unit = UNIT_MM) {
  CToolTable table;
  ExcellonSettings settings;
  settings.output_unit = unit;
  settings.use_tools = use_tools;
  ExcellonNotes notes;
  Reading reading;
  reading.result =
      ReadExcellonFile(file, SurveyDrillFile(file), settings, &table, &notes);
  reading.holes = Describe(table);
  reading.notes = Describe(notes);
  return reading;
}

struct Case {
  const char* name;
  const char* file;
  const char* holes;  // with tools off, in millimetres
  const char* notes;
};

class ExcellonFixture : public ::testing::TestWithParam<Case> {};

TEST_P(ExcellonFixture, ReadsAsTheFileDeclares) {
  const Case& c = GetParam();
  const Reading reading = Read(c.file);
  // Stops the case at a failed reading, where the strings below would only add noise.
  ASSERT_TRUE(reading.result.ok());
  EXPECT_EQ(reading.holes, c.holes);
  EXPECT_EQ(reading.notes, c.notes);
}

// With trailing zeros kept, the point is counted from the right: 12700 has three decimals in
// METRIC and gives 12.7, and four in INCH, so 1.27 inch or 32.258 mm. With leading zeros kept it
// is counted from the left: 0152 in INCH is 01.52, or 38.608 mm. A digit pattern or format comment
// replaces these defaults, as 000.00 turns 12700 into 127. An axis kept across M71 or M72 keeps
// its length and is not scaled again, hence the last hole 25.4,1 in that case.
const Case kUnitsAndZeros[] = {
    {"MetricTrailingZerosKept", "M48\nMETRIC,TZ\n%\nX12700Y381\n",
     "T1: 12.7,0.381", ""},
    {"InchTrailingZerosKept", "M48\nINCH,TZ\n%\nX12700Y381\n",
     "T1: 32.258,0.96774", ""},
    // LZ: the point stands after the integer digits, 2 for inch.
    {"InchLeadingZerosKeptPadsOnTheRight",
     "M48\nINCH,LZ\n%\nX0152Y00455\nX03035Y0166\n",
     "T1: 38.608,11.557 77.089,42.164", ""},
    {"MetricLeadingZerosKept", "M48\nMETRIC,LZ\n%\nX1397Y095885\n",
     "T1: 139.7,95.885", ""},
    {"DigitPatternAfterTheUnits", "M48\nMETRIC,TZ,000.00\n%\nX12700Y381\n",
     "T1: 127,3.81", ""},
    {"InchPatternWithLeadingZeros", "M48\nINCH,LZ,00.0000\n%\nX015Y0015\n",
     "T1: 38.1,3.81", ""},
    {"FileFormatComment", "M48\n;FILE_FORMAT=4:4\nMETRIC,LZ\n%\nX002365\n",
     "T1: 23.65,0", ""},
    {"FileFormatGivesDecimalsForTrailingZeros",
     "M48\n;FILE_FORMAT=2:5\nINCH,TZ\n%\nX100000Y5\n", "T1: 25.4,0.00127", ""},
    {"BracedFormatComment",
     "M48\n;FORMAT={3:2/ absolute / metric / keep zeros}\nMETRIC,TZ\n%\n"
     "X12345\n",
     "T1: 123.45,0", ""},
    {"BannerFormatComment",
     "M48\n; Format  : 3.2 / Absolute / MM / Leading\nMETRIC,TZ\n%\nX12345\n",
     "T1: 123.45,0", ""},
    {"MalformedFormatCommentsDeclareNothing",
     "M48\n;FILE_FORMAT  4:4\n;FILE_FORMAT = 4 : f\nMETRIC,TZ\n%\nX12345\n",
     "T1: 12.345,0", ""},
    {"WrittenPointsStandAsTheyAre", "M48\nINCH,TZ\n%\nX1.5Y-.25\nX+2.Y0.5\n",
     "T1: 38.1,-6.35 50.8,12.7", ""},
    {"M71AndM72SwitchForTheLinesAfter",
     "M48\nINCH\n%\nX1.0Y1.0\nM71\nX1.0Y1.0\nM72\nX1.0\n",
     "T1: 25.4,25.4 1,1 25.4,1", ""},
    {"UnitsWordWithZeros", "M71,TZ\nX1000\n", "T1: 1,0", ""},
    {"FmatPassesWithoutWarning", "M48\nFMAT,2\nVER,1\nMETRIC\n%\nX1.0\n",
     "T1: 1,0", ""},
    {"CoordinatesBeforeUnitsWarnAndReadAsInch", "%\nX1.0Y2.0\nX2.0\n",
     "T1: 25.4,50.8 50.8,50.8", "no-units@2:inch"},
    {"HoleSizeCommentNamesTheUnit",
     ";T01 Holesize 1. = 8.000000 PLATED MILS\n%\nX1.0\n", "T1: 25.4,0", ""},
    // Numbers of one length that never start with '0' drop leading zeros.
    {"UndeclaredZerosWithoutLeadingZeroAreTrailingKept",
     "M72\nX69724Y10689\nX43740\n", "T1: 177.09896,27.15006 111.0996,27.15006",
     ""},
    {"UndeclaredZerosOfVaryingLengthWithLeadingZeroAreLeadingKept",
     "M48\n%\nM72\nX01095Y0127\n", "T1: 27.813,32.258", ""},
    // Allegro's fixed fields: inch with 5 decimals.
    {"AllegroBanner",
     ";LEADER: 12\n;HEADER:\n;T01 Holesize 1. = 8.0 PLATED MILS\n%\nG90\n"
     "T01\nX00130500Y00184500\n",
     "T1: 33.147,46.863", ""},
};
// The case name becomes part of the test name, so it must be unique within its array and consist
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(UnitsAndZeros, ExcellonFixture,
                         ::testing::ValuesIn(kUnitsAndZeros),
                         [](const auto& info) { return info.param.name; });

// A repeat starts from the last hole made, including those of an earlier repeat: R3X2.0 from 1,1
// gives X 3, 5 and 7, and R2Y-1.0X0.5 goes on from 7,1 to 7.5,0 and 8,-1. Its steps follow the
// file's number format, so X1000 in INCH,TZ is 0.1 inch or 2.54 mm. G91 makes coordinates steps
// from the current position until G90, and G93 shifts absolute ones, here 1,1 by 10,20.
const Case kPositions[] = {
    {"MissingAxisKeepsItsValue", "METRIC\nX1.0Y2.0\nY3.0\nX4.0\n",
     "T1: 1,2 1,3 4,3", ""},
    {"G91IsIncremental", "METRIC\nX1.0Y1.0\nG91\nX1.0\nY2.0\nG90\nX5.0\n",
     "T1: 1,1 2,1 2,3 5,3", ""},
    {"IciOnIsIncremental", "METRIC\nICI,ON\nX1.0Y1.0\nX1.0\nICI,OFF\nX1.0\n",
     "T1: 1,1 2,1 1,1", ""},
    {"G93OffsetsAbsoluteCoordinates", "METRIC\nG93X10.0Y20.0\nX1.0Y1.0\n",
     "T1: 11,21", ""},
    {"RepeatAddsHolesStepByStep", "METRIC\nX1.0Y1.0\nR3X2.0\nR2Y-1.0X0.5\n",
     "T1: 1,1 3,1 5,1 7,1 7.5,0 8,-1", ""},
    {"RepeatInFileFormat", "M48\nINCH,TZ\n%\nX1000Y1000\nR2X1000\n",
     "T1: 2.54,2.54 5.08,2.54 7.62,2.54", ""},
    {"RepeatTooLargeIsPassedOver", "METRIC\nX1.0\nR999999X1.0\nX2.0\n",
     "T1: 1,0 2,0", "repeat-large@3"},
};
INSTANTIATE_TEST_SUITE_P(Positions, ExcellonFixture,
                         ::testing::ValuesIn(kPositions),
                         [](const auto& info) { return info.param.name; });

// A route section lasts from M15 to M16. If its moves stay on one line it becomes one cut: from X2
// to 4, 1 and back to 2 the extremes are 4 and 1. Otherwise its moves are counted as skipped and
// the warning names the line of M15. The position moves on in either case, so X5.0 after the
// contour ending at 3,3 is drilled at 5,3. An unreadable number leaves its axis as it was, and the
// line still makes a hole: X1.2.3Y4.0 after X1.0 gives 1,4.
const Case kSlotsRoutesAndEnds[] = {
    // Slots are kept as cuts from end to end, whatever drills them.
    {"G85SlotIsACut", "M48\nMETRIC\nT1C1.0\n%\nT1\nX0.0Y0.0G85X4.0Y0.0\nX9.0\n",
     "T1: 9,0 slot 0,0-4,0", ""},
    {"G85SlotEndIsTheNewPosition",
     "M48\nMETRIC\nT1C2.0\n%\nT1\nX0.0Y0.0G85X0.0Y2.5\nX1.0\n",
     "T1: 1,2.5 slot 0,0-0,2.5", ""},
    {"G85WithoutDiameterWarns",
     "METRIC\nT1\nX0.0Y0.0G85X4.0Y0.0\nX1.0Y0.0G85X5.0Y0.0\n",
     "T1: slot 0,0-4,0 slot 1,0-5,0", "slot-ends@3"},
    // A straight route section is a slot between its extreme points, even
    // when it starts in the middle.
    {"StraightRouteSectionIsASlot",
     "METRIC\nT1C1.0\nX1.0Y1.0\nG00X2.0Y2.0\nM15\nG01X3.0Y2.0\nX4.0\nM16\n"
     "G05\nX5.0\n",
     "T1: 1,1 5,2 slot 4,2-2,2", ""},
    {"RouteSectionStartingInTheMiddle",
     "METRIC\nT1C1.0\nG00X2.0Y2.0\nM15\nG01X4.0Y2.0\nG01X1.0Y2.0\n"
     "G01X2.0Y2.0\nM16\n",
     "T1: slot 4,2-1,2", ""},
    {"TurningSectionIsAContour",
     "METRIC\nT1\nG00X0.0Y0.0\nM15\nG01X3.0Y0.0\nX3.0Y3.0\nM16\nG05\nX5.0\n",
     "T1: 5,3", "contour@4 route=2"},
    {"ArcSectionIsAContour",
     "METRIC\nG00X0.0Y0.0\nM15\nG02X1.0Y1.0A1.0\nM16\nG05\nX2.0\n", "T1: 2,1",
     "contour@3 route=1"},
    {"RouteMovesWithoutToolDownAreNotDrilled",
     "METRIC\nG00X0.0Y0.0\nG01X1.0Y1.0\nG05\nX2.0\n", "T1: 2,1", ""},
    {"M30EndsTheProgram", "METRIC\nX1.0\nM30\nX2.0\nX3.0\n", "T1: 1,0",
     "end@3:M30+2"},
    {"M00EndsTheProgram", "METRIC\nX1.0\nT0\nM00\n", "T1: 1,0", ""},
    {"UnknownCodesWarnOnceEach", "METRIC\nG99\nX1.0M99\nG99\nBOGUS,1\nD03\n",
     "T1: 1,0", "unknown@2:G99 unknown@3:M99 unknown@5:BOGUS unknown@6:D03"},
    {"UnreadableCoordinateWarns", "METRIC\nX1.0\nX1.2.3Y4.0\n", "T1: 1,0 1,4",
     "bad-number@3"},
    {"GerberLinesWarn", "%FSLAX33Y33*%\nX1000Y1000D03*\n", "T1: 2.54,2.54",
     "unknown@2:D03* no-units@2:inch"},
};
INSTANTIATE_TEST_SUITE_P(SlotsRoutesAndEnds, ExcellonFixture,
                         ::testing::ValuesIn(kSlotsRoutesAndEnds),
                         [](const auto& info) { return info.param.name; });

TEST(ExcellonNotes, UnknownCodesAreListedUpToALimitAndShownSafely) {
  std::string file = "METRIC\nD\x01\xff" + std::string(40, '.') + "\n";
  for (int code = 0; code < 1000; ++code) {
    file += "P" + std::to_string(code) + "\n";
  }
  CToolTable table;
  ExcellonNotes notes;
  ASSERT_TRUE(ReadExcellonFile(file, SurveyDrillFile(file), ExcellonSettings(),
                               &table, &notes)
                  .ok());
  ASSERT_EQ(notes.warnings.size(), kMaxListedCodes);
  // The two bytes appear as question marks, and the code is cut after 25 characters, D, two marks
  // and 22 dots, before the "..." is added.
  EXPECT_EQ(notes.warnings[0].code, "D??" + std::string(22, '.') + "...");
  EXPECT_EQ(notes.warnings[1].code, "P0");
  EXPECT_EQ(notes.more_unknown_codes, 1000 + 1 - kMaxListedCodes);
  EXPECT_EQ(notes.more_unknown_line, 2u + kMaxListedCodes);
}

TEST(ExcellonTools, HeaderWordsAreNotToolsAndToolsGroupWithT) {
  // The T of "INCH,TZ" must not open a slot for tool 0, and T01 must find the slot of T1, so its
  // hole joins the first one there. X2000 and X3000 keep the Y of 1000 across the tool changes.
  const Reading reading = Read(
      "M48\nINCH,TZ\nT1C0.8\nT2C1.0\n%\nT1\nX1000Y1000\nT2\nX2000\n"
      "T01\nX3000\n",
      true);
  ASSERT_TRUE(reading.result.ok());
  EXPECT_EQ(reading.holes, "T1: 2.54,2.54 7.62,2.54 | T2: 5.08,2.54");
}

TEST(ExcellonTools, DiametersAreKeptInTheOutputUnit) {
  CToolTable table;
  ExcellonSettings settings;
  settings.use_tools = true;
  ExcellonNotes notes;
  // T2 has no C and so keeps a diameter of 0, and the F200S30 after C0.05 must not become part of
  // that number.
  const std::string file = "M48\nINCH\nT1C0.1\nT2\nT3C0.05F200S30\n%\n";
  ASSERT_TRUE(
      ReadExcellonFile(file, SurveyDrillFile(file), settings, &table, &notes)
          .ok());
  ASSERT_EQ(table.slot_count(), 3);
  EXPECT_DOUBLE_EQ(table.diameter(0), 2.54);
  EXPECT_EQ(table.diameter(1), 0.0);
  EXPECT_DOUBLE_EQ(table.diameter(2), 1.27);
}

TEST(ExcellonTools, T0UnloadsUnlessTheFileDefinesIt) {
  // Without a definition T0 leaves the current tool in place, so the hole at 2,0 still goes to T2.
  // Once the header gives T0 a diameter, it is a tool with its own slot.
  EXPECT_EQ(Read("METRIC\nT2\nX1.0\nT0\nX2.0\n", true).holes,
            "T1: | T2: 1,0 2,0");
  EXPECT_EQ(Read("M48\nMETRIC\nT0C0.2\n%\nT0\nX1.0\n", true).holes,
            "T1: | T0: 1,0");
}

TEST(ExcellonTools, ToolsOffPutEveryHoleInTheFirstSlot) {
  EXPECT_EQ(Read("METRIC\nT2\nX1.0\nT3\nX2.0\n").holes, "T1: 1,0 2,0");
}

TEST(ExcellonTools, ToolsBeyondTheTableAreAnError) {
  std::string file = "METRIC\n";
  for (int tool = 2; tool <= 257; ++tool) {
    file += "T" + std::to_string(tool) + "\n";
  }
  const Reading reading = Read(file, true);
  EXPECT_EQ(reading.result.status, READ_TOO_MANY_TOOLS);
  EXPECT_EQ(reading.result.line, 257u);
}

TEST(ExcellonOutput, InchOutputConvertsMetricFiles) {
  // The Y kept from the metric line is 0.5 inch by then, and M72 must not convert it a second
  // time.
  EXPECT_EQ(Read("METRIC\nX25.4Y12.7\nM72\nX1.0\n", false, UNIT_INCH).holes,
            "T1: 1,0.5 1,0.5");
}

TEST(ExcellonOutput, CoordinatesBeyondADoubleAreAnError) {
  // A 1 with 400 zeros lies above the largest double, about 1.8e308.
  const std::string huge = "METRIC\nX1" + std::string(400, '0') + ".0\n";
  const Reading reading = Read(huge);
  EXPECT_EQ(reading.result.status, READ_COORD_RANGE);
  EXPECT_EQ(reading.result.line, 2u);
}

}  // namespace

namespace {

// Plain numbers read with the implied point must be the correctly rounded
// value of the digits: what strtod makes of "<digits>e<exponent>".
TEST(ExcellonNumbers, ImpliedPointIsCorrectlyRounded) {
  // The seed is fixed, so each run tests the same numbers and a failure can be repeated.
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 200000; ++i) {
    std::string digits = random() % 2 == 0 ? "-" : "";
    const int length = 1 + static_cast<int>(random() % 18);
    for (int k = 0; k < length; ++k) {
      digits += static_cast<char>('0' + random() % 10);
    }
    CoordinateFormat format;
    format.zeros = random() % 2 == 0 ? ZEROS_LEADING_KEPT : ZEROS_TRAILING_KEPT;
    format.digits.integers = static_cast<int>(random() % 10);
    format.digits.decimals = static_cast<int>(random() % 10);
    const int unsigned_length = length;
    // With trailing zeros kept, the exponent depends on the decimals alone: 12700 with 4 decimals
    // is 12700e-4. With leading zeros kept it depends on the length: 0152 with 2 integer digits is
    // 0152e-2, or 1.52, and a single 5 with 3 integer digits is 5e2, as the missing digits count
    // as zeros. The minus sign is not part of the length.
    const long exponent = format.zeros == ZEROS_TRAILING_KEPT
                              ? -format.digits.decimals
                              : format.digits.integers - unsigned_length;
    const std::string decimal = digits + "e" + std::to_string(exponent);
    double value = 0.0;
    ASSERT_TRUE(ReadCoordinate(digits, format, &value)) << digits;
    // Compared exactly: a result one bit away from the value strtod gives is a failure.
    ASSERT_EQ(value, std::strtod(decimal.c_str(), nullptr)) << decimal;
  }
}

}  // namespace
