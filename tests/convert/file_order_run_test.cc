/*
 * Converts the same drill text along two paths and requires the same read status, error line,
 * write result and program. One path reads the whole text into a table before it writes, which
 * makes it the reference. The other converts in file order, and the RunCut it is given must not
 * change the result. Two more tests make the sink refuse writes or the source fail, and check what
 * is reported.
 */
#include "convert/file_order_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drill/plain_reader.h"
#include "gcode/gcode_writer.h"
#include "tests/byte_streams.h"
#include "tests/drill/random_drill_text.h"

namespace {

struct Conversion {
  ReadResult read;
  bool written = false;
  std::string program;
};

// What the table path makes of `text`: the whole file read, then written.
Conversion ThroughTheTable(const std::string& text, double unit,
                           const GCodeLayout& layout) {
  CStringSource source(text);
  CToolTable table;
  Conversion result;
  result.read = ReadDrillFile(&source, unit, false, &table);
  // A failed read leaves `written` false and the program empty.
  if (result.read.ok()) {
    CStringSink sink;
    result.written = WriteGCode(&sink, table, layout);
    result.program = sink.text;
  }
  return result;
}

Conversion InFileOrder(const std::string& text, double unit,
                       const GCodeLayout& layout, const RunCut& cut,
                       size_t writes = SIZE_MAX) {
  CStringSource source(text);
  CStringSink sink(writes);
  const FileOrderResult result =
      ConvertInFileOrder(&source, unit, layout, &sink, cut);
  // Output may have reached the sink before a bad line was met. It is dropped on a failed read to
  // match the table path, which writes nothing then.
  return {result.read, result.written, result.read.ok() ? sink.text : ""};
}

GCodeLayout MachineLayout() {
  GCodeLayout layout;
  layout.higher_val = 2.5;
  layout.lower_val = -1.75;
  layout.machine.feed = 300;
  layout.machine.spindle = 12000;
  return layout;
}

TEST(FileOrderRun, WritesWhatTheTablePathWrites) {
  const std::vector<std::string> kTexts = {
      "",
      "M48\nMETRIC\n%\n",
      "Y5\nX1\nX2Y3\n\nY4\nX\nx6y7",
      "X1Y1\r\nX2Y2\x1aX3Y3\n",
      "X1\nY1\nX2\nY3\nX1e999\nX2\n",
      RandomDrillText(11, 5000),
      RandomDrillText(12, 5000) + "Y-1e400\n" + RandomDrillText(13, 50),
  };
  // The reference is made once per layout and compared with every cut, so a result that depends on
  // where a run ends shows up here. The last entry takes the defaults.
  const RunCut kCuts[] = {{1, 3, 2}, {7, 1, 1}, {200, 5, 4}, {}};
  for (size_t t = 0; t < kTexts.size(); ++t) {
    SCOPED_TRACE("text " + std::to_string(t));
    for (const GCodeLayout& layout : {GCodeLayout{}, MachineLayout()}) {
      const Conversion expected = ThroughTheTable(kTexts[t], 0.01, layout);
      for (const RunCut& cut : kCuts) {
        SCOPED_TRACE("run size " + std::to_string(cut.run_size));
        const Conversion got = InFileOrder(kTexts[t], 0.01, layout, cut);
        EXPECT_EQ(got.read.status, expected.read.status);
        EXPECT_EQ(got.read.line, expected.read.line);
        EXPECT_EQ(got.written, expected.written);
        EXPECT_EQ(got.program, expected.program);
      }
    }
  }
}

TEST(FileOrderRun, AReadErrorAfterAWriteErrorIsTheOneReported) {
  // Long enough for the writer to hand the sink several pieces.
  const std::string text = RandomDrillText(14, 50000) + "X1e999\n";
  const RunCut cut = {100, 4, 3};
  for (const size_t writes : {0, 1, 5}) {
    SCOPED_TRACE(writes);
    const Conversion failed = InFileOrder(text, 1.0, {}, cut, writes);
    // The bad coordinate is on the last line, so this status needs the reading to go on after the
    // sink has refused a write.
    EXPECT_EQ(failed.read.status, READ_COORD_RANGE);
    EXPECT_EQ(failed.read.line, 50003u);
    const Conversion unwritten =
        InFileOrder(RandomDrillText(14, 50000), 1.0, {}, cut, writes);
    EXPECT_TRUE(unwritten.read.ok());
    EXPECT_FALSE(unwritten.written);
  }
}

TEST(FileOrderRun, AReadErrorWritesNoProgramEnd) {
  CFailingSource source("X1\nX2\nX");
  CStringSink sink;
  const FileOrderResult result = ConvertInFileOrder(&source, 1.0, {}, &sink);
  EXPECT_EQ(result.read.status, READ_IO_ERROR);
  EXPECT_FALSE(result.written);
  // Moves from the lines already read may be in the sink, so just the program end is looked for.
  EXPECT_EQ(sink.text.find("M30"), std::string::npos);
}

}  // namespace
