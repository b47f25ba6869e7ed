/*
 * Feeds byte strings to CLineReader and compares the lines it yields with lists worked out by
 * hand. ReadLines drains the reader until NextLine returns false, then uses failed() to tell a
 * finished source from a broken one. Two tests run that loop themselves, because they need a
 * source that hands out single bytes or one that fails.
 */
#include "drill/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/byte_streams.h"

namespace {

std::vector<std::string> ReadLines(std::string_view data) {
  CStringSource source(data);
  CLineReader reader(&source);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.NextLine(&line)) {
    // Copied at once, so the list does not depend on how long the reader keeps the bytes behind
    // the view.
    lines.emplace_back(line);
  }
  EXPECT_FALSE(reader.failed());
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, LineEnds) {
  EXPECT_EQ(ReadLines("a\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(ReadLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(ReadLines("a\rb\n"), (Lines{"a\rb"}));  // a lone CR is data
  EXPECT_EQ(ReadLines("a\r\r\n"), (Lines{"a\r"}));
  EXPECT_EQ(ReadLines("last"), (Lines{"last"}));
  EXPECT_EQ(ReadLines("\n\n"), (Lines{"", ""}));
  EXPECT_EQ(ReadLines(""), (Lines{}));
}

TEST(LineReader, CtrlZEndsTheData) {
  // The literal is split because a hex escape takes in every hex digit after it: the 'c' would
  // become part of \x1a.
  EXPECT_EQ(ReadLines("a\nb\x1a"
                      "c\nd\n"),
            (Lines{"a", "b"}));
  EXPECT_EQ(ReadLines("\x1a"
                      "a\n"),
            (Lines{}));
}

TEST(LineReader, NulIsAnOrdinaryByte) {
  // The length is given because construction from a plain literal would stop at the NUL.
  const std::string data("X1\0Y2\n", 6);
  EXPECT_EQ(ReadLines(data), (Lines{std::string("X1\0Y2", 5)}));
}

// A source that hands out one byte at a time finds every boundary case of
// the block logic.
TEST(LineReader, LinesLongerThanABlock) {
  const std::string long_line(3 * 1024 * 1024 + 17, 'X');
  const std::string data = "a\r\n" + long_line + "\r\nb";
  EXPECT_EQ(ReadLines(data), (Lines{"a", long_line, "b"}));
}

TEST(LineReader, ByteByByteSourceGivesTheSameLines) {
  const std::string data = "M48\r\nT1C0.8\r\n%\r\nX1Y2\rZ\nlast";
  CSteppedSource source(data, 1);
  CLineReader reader(&source);
  Lines lines;
  std::string_view line;
  while (reader.NextLine(&line)) {
    lines.emplace_back(line);
  }
  EXPECT_EQ(lines, (Lines{"M48", "T1C0.8", "%", "X1Y2\rZ", "last"}));
}

TEST(LineReader, ReadErrorIsNotTheEnd) {
  CFailingSource source("X1\nX2");
  CLineReader reader(&source);
  std::string_view line;
  ASSERT_TRUE(reader.NextLine(&line));
  EXPECT_EQ(line, "X1");
  // The unterminated "X2" is not passed on as a last line: it may be cut.
  EXPECT_FALSE(reader.NextLine(&line));
  EXPECT_TRUE(reader.failed());
}

}  // namespace
