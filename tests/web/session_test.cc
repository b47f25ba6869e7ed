// The page's session, natively: what the worker calls, with the same
// library the page is compiled from.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/run_program.h"

// Drives the converter through its C interface, with the session as an opaque pointer. The fixture
// gives each test a new session already holding one example board, and frees it afterwards. A test
// then passes options to qn_convert, which finds the board by the name it was added under, and
// reads the outcome as JSON text or file bytes. The declarations are written out here, and C
// linkage carries no parameter types, so a changed signature would still link.
struct Session;
extern "C" {
Session* qn_session_new();
void qn_session_free(Session* session);
void qn_add_input(Session* session, const char* name, const char* bytes,
                  int size);
// Options arrive in one string, separated by newlines.
int qn_convert(Session* session, const char* arguments);
const char* qn_result_json(Session* session);
const char* qn_file_data(Session* session, int index);
int qn_file_size(Session* session, int index);
const char* qn_option_table(Session* session);
}

namespace {

class WebSession : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = qn_session_new();
    const std::string board = ReadFile(QUENLITH_EXAMPLES "/board.drl");
    qn_add_input(session_, "board.drl", board.data(),
                 static_cast<int>(board.size()));
  }
  void TearDown() override { qn_session_free(session_); }
  Session* session_ = nullptr;
};

// The worker reads each file back by its place in the result's list.
TEST_F(WebSession, ConvertsAndGivesEveryFileBack) {
  ASSERT_EQ(qn_convert(session_,
                       "-iboard.drl\n--units=mm\n--preview=board.svg\n"
                       "--report=json"),
            0);
  const std::string json = qn_result_json(session_);
  // List order sets the index: the program is file 0, the preview file 1.
  EXPECT_NE(json.find("\"files\": [\"board.nc\", \"board.svg\"]"),
            std::string::npos)
      << json;
  // The report travels inside the JSON as a quoted string, not as a listed file.
  EXPECT_NE(json.find("\"report_json\": \"{"), std::string::npos);
  const std::string program(qn_file_data(session_, 0),
                            static_cast<size_t>(qn_file_size(session_, 0)));
  EXPECT_NE(program.find("G0 Z5.000"), std::string::npos);
}

// A failed run offers nothing, and says what it concerns.
TEST_F(WebSession, AFailedRunKeepsNoFile) {
  // The board is the same one that converts above, so only the feed can fail here.
  EXPECT_EQ(qn_convert(session_, "-iboard.drl\n--feed=-1"), 1);
  const std::string json = qn_result_json(session_);
  EXPECT_NE(json.find("\"files\": []"), std::string::npos) << json;
  EXPECT_NE(json.find("\"concerns\": \"--feed\""), std::string::npos);
  EXPECT_NE(json.find("out of range"), std::string::npos);
}

TEST_F(WebSession, TheOptionTableNamesEveryTopic) {
  // No conversion has to run before the table is read.
  const std::string table = qn_option_table(session_);
  EXPECT_NE(table.find("\"topics\": [\"Reading the drill file\""),
            std::string::npos);
  EXPECT_NE(table.find("{\"name\": \"feed\""), std::string::npos);
}

}  // namespace
