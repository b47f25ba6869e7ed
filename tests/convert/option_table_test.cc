#include "convert/option_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

TEST(LongOptionTable, NearestNameIsWhatWasMeant) {
  struct Case {
    const char* typed;
    const char* meant;  // nullptr: nothing near enough
  };
  const Case kCases[] = {
      {"refin", "refine"},  {"refnie", "refine"}, {"unit", "units"},
      {"h", "help"},        {"prev", "preview"},  {"spindel", "spindle"},
      {"feeds", "feed"},    {"q", nullptr},       {"mirror-x", "mirror"},
      {"verbose", nullptr}, {"", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    const LongOption* nearest = NearestLongOption(c.typed);
    if (c.meant == nullptr) {
      EXPECT_EQ(nearest, nullptr);
    } else {
      ASSERT_NE(nearest, nullptr);
      EXPECT_STREQ(nearest->name, c.meant);
    }
  }
}

TEST(LongOptionTable, NamesAreUniqueAndFoundExactly) {
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    SCOPED_TRACE(kLongOptions[i].name);
    EXPECT_EQ(FindLongOption(kLongOptions[i].name), &kLongOptions[i]);
    EXPECT_NE(kLongOptions[i].help[0], '\0');
  }
  EXPECT_EQ(FindLongOption("refin"), nullptr);
  EXPECT_EQ(FindLongOption("refine=1"), nullptr);
}

// The rows' first fields are given by place: a value help and a help text
// swapped, or a switch given a value, would still compile. Each field's
// shape says where it belongs.
TEST(LongOptionTable, EachRowsFieldsAreWhereTheyBelong) {
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const LongOption& option = kLongOptions[i];
    SCOPED_TRACE(option.name);
    const std::string value_help = option.value_help;
    const std::string help = option.help;
    EXPECT_NE(option.apply, nullptr);
    EXPECT_EQ(option.kind == KIND_SWITCH, option.value == VALUE_NONE);
    EXPECT_EQ(value_help.empty(), option.value == VALUE_NONE);
    if (option.kind == KIND_CHOICE) {
      EXPECT_NE(value_help.find('|'), std::string::npos);
      EXPECT_EQ(value_help.find('<'), std::string::npos);
    } else if (!value_help.empty()) {
      EXPECT_EQ(value_help[0], '<');
    }
    EXPECT_GT(help.size(), value_help.size());
    EXPECT_NE(help[0], '<');
    EXPECT_NE(help.find(' '), std::string::npos) << "one word: " << help;
  }
}

// A form offers a choice row's words and its default: each must be a value
// the row takes, or the page would offer what the command line refuses.
TEST(LongOptionTable, ChoicesAndDefaultsAreValuesTheRowTakes) {
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const LongOption& option = kLongOptions[i];
    if (option.kind != KIND_CHOICE) {
      continue;
    }
    SCOPED_TRACE(option.name);
    std::vector<std::string> choices;
    std::string rest = option.value_help;
    for (size_t bar; (bar = rest.find('|')) != std::string::npos;) {
      choices.push_back(rest.substr(0, bar));
      rest.erase(0, bar + 1);
    }
    choices.push_back(rest);
    EXPECT_GE(choices.size(), 2u);
    for (const std::string& choice : choices) {
      ConvertSettings settings;
      RunOptions options;
      EXPECT_TRUE(option.apply(choice, &settings, &options)) << choice;
    }
    if (!option.default_text.empty()) {
      EXPECT_NE(std::find(choices.begin(), choices.end(), option.default_text),
                choices.end());
    }
  }
  // The exported table names every row once, with its topic's title.
  const std::string json = OptionTableJson();
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    EXPECT_EQ(CountOf(json, std::string("{\"name\": \"") +
                                kLongOptions[i].name + "\""),
              1u);
  }
  for (int topic = 0; topic < kOptionTopicCount; ++topic) {
    EXPECT_NE(json.find(TopicTitle(static_cast<OptionTopic>(topic))),
              std::string::npos);
  }
}

// Every row is documented where users look for it.
// The options page (README points to it) and the man page describe every
// row of the table.
TEST(LongOptionTable, ManPageAndReadmeNameEveryRow) {
  const std::string man = ReadFile(QUENLITH_SOURCE_DIR "/doc/quenlith.1");
  const std::string readme = ReadFile(QUENLITH_SOURCE_DIR "/doc/options.md");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(readme.empty());
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const std::string name = kLongOptions[i].name;
    SCOPED_TRACE(name);
    // roff writes each '-' as "\-".
    EXPECT_NE(man.find("\\-\\-" + name), std::string::npos);
    EXPECT_NE(readme.find("`--" + name), std::string::npos);
  }
}

}  // namespace
