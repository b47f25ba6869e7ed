/*
 * Compares the whole text WriteGCode sends to an in-memory sink, byte for byte, with literals, so
 * spacing, CRLF ends and block order all count. The last test instead checks the returned result
 * when the sink fails.
 */
#include "gcode/gcode_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/byte_streams.h"

namespace {

std::string Write(const CToolTable& table, const GCodeLayout& layout) {
  CStringSink sink;
  EXPECT_TRUE(WriteGCode(&sink, table, layout));
  return sink.text;
}

constexpr char kBlockEnd[] = "\r\n;==================================\r\n";

TEST(WriteGCode, EmptyTableIsTheFrame) {
  CToolTable table;
  EXPECT_EQ(Write(table, {}),
            std::string("G0 Z5.000\r\n") + kBlockEnd + "\r\nM30\r\n");
  // The other expectations reuse this constant, so its length is checked apart: CRLF, a semicolon,
  // 34 equals signs, CRLF.
  EXPECT_EQ(std::string(kBlockEnd).size(), 2u + 1u + 34u + 2u);
}

TEST(WriteGCode, OneHole) {
  CToolTable table;
  table.AppendHole(0, {12.7, 3.81});
  EXPECT_EQ(Write(table, {}),
            std::string("G0 Z5.000\r\n"
                        "G0 X12.700 Y3.810\r\nG1 Z0.000\r\nG0 Z5.000\r\n") +
                kBlockEnd + "\r\nM30\r\n");
}

TEST(WriteGCode, ToolChangesForEverySlotEvenEmptyOnes) {
  CToolTable table;
  // Slot 0 exists before any AddSlot and stays empty here, yet still gets its T1 block. Three
  // decimals round 0.0004 to 0.000 and 0.0006 to 0.001.
  table.AppendHole(table.AddSlot(2), {-0.5, 0.0004});
  table.AppendHole(table.AddSlot(-1), {0.0006, 1});
  GCodeLayout layout;
  layout.use_tools = true;
  layout.higher_val = 2.25;
  layout.lower_val = -1.6;
  EXPECT_EQ(Write(table, layout),
            std::string("G0 Z2.250\r\n"
                        "T1 M06\r\n") +
                kBlockEnd +
                "T2 M06\r\n"
                "G0 X-0.500 Y0.000\r\nG1 Z-1.600\r\nG0 Z2.250\r\n" +
                kBlockEnd +
                "T-1 M06\r\n"
                "G0 X0.001 Y1.000\r\nG1 Z-1.600\r\nG0 Z2.250\r\n" +
                kBlockEnd + "\r\nM30\r\n");
}

TEST(WriteGCode, ReportsWriteErrors) {
  CToolTable table;
  // At 40 bytes or more a hole, this makes about 4 MB of output.
  for (int i = 0; i < 100000; ++i) {
    table.AppendHole(0, {i * 1.0, 0});
  }
  for (int writes = 0; writes < 3; ++writes) {
    CStringSink sink(writes);
    EXPECT_FALSE(WriteGCode(&sink, table, {}));
  }
}

}  // namespace
