// The C interface as a foreign caller (the page's worker, a binding) uses
// it: arguments as argc/argv, files by index, errors by kind, and every
// wrong index or null pointer refused rather than read past.
#include "quenlith/quenlith_c.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

// Gives each test its own session with the example board already added as "board.drl", so no
// files, errors or hooks carry over between tests.
class CInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = qn_session_new();
    ASSERT_NE(session_, nullptr);
    board_ = ReadFile(QUENLITH_EXAMPLES "/board.drl");
    ASSERT_EQ(qn_add_input(session_, "board.drl", board_.data(), board_.size()),
              0);
  }
  void TearDown() override { qn_session_free(session_); }

  // The list holds options only, with no program name in front. It has no closing null either, so
  // the count alone marks its end.
  int Convert(const std::vector<const char*>& argv) {
    return qn_convert(session_, static_cast<int>(argv.size()), argv.data());
  }
  // Copies the text, so the string stays valid whatever the session does next.
  std::string Json() { return qn_result_json(session_); }
  // Takes the length from the session instead of looking for a closing zero byte. The index must
  // be in range, since the data pointer is null outside it.
  std::string FileText(int index) {
    return std::string(qn_file_data(session_, index),
                       qn_file_size(session_, index));
  }

  qn_session* session_ = nullptr;
  std::string board_;
};

// The worker reads each file back by its place in the list.
TEST_F(CInterface, ConvertsAndGivesEveryFileBack) {
  ASSERT_EQ(Convert({"-iboard.drl", "--units=mm", "--preview=board.svg",
                     "--report=json"}),
            0);
  ASSERT_EQ(qn_file_count(session_), 2);
  EXPECT_STREQ(qn_file_name(session_, 0), "board.nc");
  EXPECT_STREQ(qn_file_name(session_, 1), "board.svg");
  EXPECT_NE(FileText(0).find("G0 Z5.000"), std::string::npos);
  EXPECT_EQ(FileText(1).compare(0, 5, "<?xml"), 0);
  const std::string json = Json();
  EXPECT_NE(json.find("\"status\": 0, \"kind\": \"none\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"files\": [\"board.nc\", \"board.svg\"]"),
            std::string::npos);
  // The report is carried as a string inside the result, not as a nested object, hence the quote
  // before the brace.
  EXPECT_NE(json.find("\"report_json\": \"{"), std::string::npos);
  EXPECT_EQ(qn_error_kind(session_), QN_ERROR_NONE);
}

// Joined with line ends, as the page once passed them, an argument that
// holds one became two.
TEST_F(CInterface, AnArgumentMayHoldALineEnd) {
  ASSERT_EQ(
      qn_add_input(session_, "two\nlines.drl", board_.data(), board_.size()),
      0);
  ASSERT_EQ(Convert({"-itwo\nlines.drl", "-oout\nput.nc"}), 0) << Json();
  ASSERT_EQ(qn_file_count(session_), 1);
  EXPECT_STREQ(qn_file_name(session_, 0), "out\nput.nc");
}

TEST_F(CInterface, AFailedRunKeepsNoFileAndSaysItsKind) {
  // The good run comes first so that there is a file to lose; without it, a count of 0 after the
  // failure would prove nothing.
  ASSERT_EQ(Convert({"-iboard.drl"}), 0);
  ASSERT_EQ(qn_file_count(session_), 1);
  EXPECT_EQ(Convert({"-iboard.drl", "--feed=-1"}), 1);
  EXPECT_EQ(qn_file_count(session_), 0);
  EXPECT_EQ(qn_error_kind(session_), QN_ERROR_OPTION);
  const std::string json = Json();
  EXPECT_NE(json.find("\"kind\": \"option\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"concerns\": \"--feed\""), std::string::npos);
  EXPECT_NE(json.find("\"files\": []"), std::string::npos);
  EXPECT_NE(json.find("out of range"), std::string::npos);
}

TEST_F(CInterface, IndexesOutOfRangeGiveNothing) {
  ASSERT_EQ(Convert({"-iboard.drl"}), 0);
  // The run made one file, so 1 is the first index past the end.
  for (const int index : {-1, 1, 1 << 30}) {
    EXPECT_EQ(qn_file_name(session_, index), nullptr) << index;
    EXPECT_EQ(qn_file_data(session_, index), nullptr) << index;
    EXPECT_EQ(qn_file_size(session_, index), 0u) << index;
  }
}

TEST_F(CInterface, WrongCallsAreRefused) {
  const char* argv[] = {"-iboard.drl", nullptr};
  EXPECT_EQ(qn_convert(nullptr, 1, argv), QN_BAD_CALL);
  EXPECT_EQ(qn_convert(session_, -1, argv), QN_BAD_CALL);
  // A count of 2 takes in the null entry, which is refused; the same array with a count of 1 would
  // be a proper call.
  EXPECT_EQ(qn_convert(session_, 2, argv), QN_BAD_CALL);
  EXPECT_EQ(qn_convert(session_, 1, nullptr), QN_BAD_CALL);
  EXPECT_EQ(qn_add_input(session_, nullptr, "x", 1), -1);
  EXPECT_EQ(qn_add_input(session_, "x", nullptr, 1), -1);
  EXPECT_EQ(qn_add_input(nullptr, "x", "x", 1), -1);
  // Null data is accepted when the size is 0, which adds an empty file.
  EXPECT_EQ(qn_add_input(session_, "empty.drl", nullptr, 0), 0);
  EXPECT_EQ(qn_file_count(nullptr), 0);
  EXPECT_EQ(qn_result_json(nullptr), nullptr);
  // No arguments at all is the command line's usage problem.
  EXPECT_EQ(qn_convert(session_, 0, nullptr), 2);
  EXPECT_EQ(qn_error_kind(session_), QN_ERROR_USAGE);
}

// The context is the pointer given when the hook was set, so the cast must name that vector's
// exact type. The text is copied into the vector.
void HearWarning(const char* text, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(text);
}

// Each stage once, in the order first heard.
void HearStage(int stage, double /*share*/, void* context) {
  auto* stages = static_cast<std::vector<int>*>(context);
  // A stage may be heard many times in a row. Comparing with the last entry alone means that a
  // return to an earlier stage would be added again, so the expected {0, 1, 2} also checks the
  // order.
  if (stages->empty() || stages->back() != stage) {
    stages->push_back(stage);
  }
}

TEST_F(CInterface, HooksHearWarningsAndStages) {
  std::vector<std::string> warnings;
  std::vector<int> stages;
  // The hooks write to these vectors during the conversion, so both must still exist when Convert
  // runs.
  qn_set_warning_hook(session_, HearWarning, &warnings);
  qn_set_progress_hook(session_, HearStage, &stages);
  ASSERT_EQ(Convert({"-iboard.drl", "--units=mm", "-z0"}), 0);
  ASSERT_FALSE(warnings.empty());
  // Searches for the warning as it was heard, so this matches only while its text holds nothing
  // that JSON has to escape.
  EXPECT_NE(Json().find(warnings.front()), std::string::npos);
  EXPECT_EQ(stages, (std::vector<int>{0, 1, 2}));
}

TEST_F(CInterface, TheOptionTableAndTheVersion) {
  const std::string table = qn_option_table(session_);
  // Matching from the opening bracket also fixes which topic comes first.
  EXPECT_NE(table.find("\"topics\": [\"Reading the drill file\""),
            std::string::npos);
  EXPECT_NE(table.find("{\"name\": \"feed\""), std::string::npos);
  EXPECT_STREQ(qn_version(), QUENLITH_VERSION);
}

}  // namespace
