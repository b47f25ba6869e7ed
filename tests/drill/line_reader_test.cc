#include "drill/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadLines(std::string_view data) {
  CStringSource source(data);
  CLineReader reader(&source);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.NextLine(&line)) {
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
  EXPECT_EQ(ReadLines("a\nb\x1a"
                      "c\nd\n"),
            (Lines{"a", "b"}));
  EXPECT_EQ(ReadLines("\x1a"
                      "a\n"),
            (Lines{}));
}

TEST(LineReader, NulIsAnOrdinaryByte) {
  const std::string data("X1\0Y2\n", 6);
  EXPECT_EQ(ReadLines(data), (Lines{std::string("X1\0Y2", 5)}));
}

// A source that hands out one byte at a time finds every boundary case of
// the block logic.
class COneByteSource : public ByteSource {
 public:
  explicit COneByteSource(std::string data) : data_(std::move(data)) {}
  bool Read(char* buffer, size_t size, size_t* got) override {
    *got = 0;
    if (size > 0 && next_ < data_.size()) {
      buffer[0] = data_[next_++];
      *got = 1;
    }
    return true;
  }

 private:
  std::string data_;
  size_t next_ = 0;
};

TEST(LineReader, LinesLongerThanABlock) {
  const std::string long_line(3 * 1024 * 1024 + 17, 'X');
  const std::string data = "a\r\n" + long_line + "\r\nb";
  EXPECT_EQ(ReadLines(data), (Lines{"a", long_line, "b"}));
}

TEST(LineReader, ByteByByteSourceGivesTheSameLines) {
  const std::string data = "M48\r\nT1C0.8\r\n%\r\nX1Y2\rZ\nlast";
  COneByteSource source(data);
  CLineReader reader(&source);
  Lines lines;
  std::string_view line;
  while (reader.NextLine(&line)) {
    lines.emplace_back(line);
  }
  EXPECT_EQ(lines, (Lines{"M48", "T1C0.8", "%", "X1Y2\rZ", "last"}));
}

class CFailingSource : public ByteSource {
 public:
  bool Read(char* buffer, size_t size, size_t* got) override {
    if (!sent_) {
      sent_ = true;
      const std::string_view first = "X1\nX2";
      first.copy(buffer, std::min(size, first.size()));
      *got = first.size();
      return true;
    }
    *got = 0;
    return false;
  }

 private:
  bool sent_ = false;
};

TEST(LineReader, ReadErrorIsNotTheEnd) {
  CFailingSource source;
  CLineReader reader(&source);
  std::string_view line;
  ASSERT_TRUE(reader.NextLine(&line));
  EXPECT_EQ(line, "X1");
  // The unterminated "X2" is not passed on as a last line: it may be cut.
  EXPECT_FALSE(reader.NextLine(&line));
  EXPECT_TRUE(reader.failed());
}

}  // namespace
