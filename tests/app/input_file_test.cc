/*
 * Runs CInputFile on real files, pipes and a directory inside a temporary folder. Open has to
 * refuse what can't be read as a file, and Read is then called until it succeeds with zero bytes,
 * which marks the end. Two tests change the file between those calls to see that the end is judged
 * correctly.
 */
#include "app/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

// Reads until the end or an error; returns whether the end was clean.
bool ReadToEnd(CInputFile* file, std::string* data) {
  std::vector<char> buffer(4096);
  for (;;) {
    size_t got = 0;
    if (!file->Read(buffer.data(), buffer.size(), &got)) {
      return false;
    }
    if (got == 0) {
      return true;
    }
    data->append(buffer.data(), got);
  }
}

TEST(InputFile, FileCutShortWhileReadIsAReadError) {
  CTempDir dir;
  const std::string path = dir / "board.drl";
  WriteFile(path, std::string(100000, 'X'));
  CInputFile file;
  ASSERT_TRUE(file.Open(path));
  std::vector<char> buffer(4096);
  size_t got = 0;
  ASSERT_TRUE(file.Read(buffer.data(), buffer.size(), &got));
  EXPECT_EQ(got, 4096u);
  // After the 4096 bytes already read only 904 remain of the expected 100000, so stopping there
  // must be an error; a shortened board must not look complete.
  std::filesystem::resize_file(path, 5000);
  std::string rest;
  EXPECT_FALSE(ReadToEnd(&file, &rest));
}

TEST(InputFile, GrowingFileIsReadToItsEnd) {
  CTempDir dir;
  const std::string path = dir / "board.drl";
  WriteFile(path, "X1Y1\n");
  CInputFile file;
  ASSERT_TRUE(file.Open(path));
  // The file grows from 5 to 10 bytes after Open, so reading may not stop at the earlier length.
  WriteFile(path, "X1Y1\nX2Y2\n");
  std::string data;
  EXPECT_TRUE(ReadToEnd(&file, &data));
  EXPECT_EQ(data, "X1Y1\nX2Y2\n");
}

// A plain read-only open of a FIFO blocks until a writer appears, so a regression here would hang,
// not fail.
TEST(InputFile, FifoWithoutWriterIsRefusedWithoutWaiting) {
  CTempDir dir;
  const std::string path = dir / "pipe";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  CInputFile file;
  EXPECT_FALSE(file.Open(path));
}

TEST(InputFile, FifoWithWriterIsReadWhole) {
  CTempDir dir;
  const std::string path = dir / "pipe";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // A read-write descriptor counts as a writer and does not block.
  const int writer = open(path.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "X1Y1\n", 5), 5);
  CInputFile file;
  ASSERT_TRUE(file.Open(path));
  std::vector<char> buffer(64);
  std::string data;
  // Counts bytes and doesn't wait for the end, which can't come while this test holds its own
  // writer open.
  while (data.size() < 5) {
    size_t got = 0;
    ASSERT_TRUE(file.Read(buffer.data(), buffer.size(), &got));
    data.append(buffer.data(), got);
  }
  close(writer);
  EXPECT_EQ(data, "X1Y1\n");
}

TEST(InputFile, DirectoryIsRefused) {
  CTempDir dir;
  CInputFile file;
  EXPECT_FALSE(file.Open(dir.path()));
}

}  // namespace
