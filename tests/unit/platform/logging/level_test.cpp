/*
 * Checks the mapping between log levels and their names in both directions. Parsing ignores case
 * and yields either a level or an error whose message quotes the text; naming gives one lowercase
 * word per level, which must parse back to the same level.
 */
#include "platform/logging/level.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vl::logging {
namespace {

TEST(ParseLevel, AcceptsNamesInAnyCase) {
  const struct {
    std::string text;
    Level want;
  } cases[] = {
      {"WARN", Level::Warning}, {"warn", Level::Warning}, {"Warning", Level::Warning},
      {"PANIC", Level::Panic},  {"fatal", Level::Fatal},  {"Error", Level::Error},
      {"iNfO", Level::Info},    {"debug", Level::Debug},  {"TRACE", Level::Trace},
  };
  for (const auto& c : cases) {
    auto got = parse_level(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

// The whole text has to match: a trailing space, a newline or one extra letter is enough to fail.
// The message escapes the text, so a newline shows as \n.
TEST(ParseLevel, RejectsOtherTextsQuotingThem) {
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"verbose", R"(not a valid log level: "verbose")"},       {"", R"(not a valid log level: "")"},
      {"info ", R"(not a valid log level: "info ")"},           {"warn\n", R"(not a valid log level: "warn\n")"},
      {"say \"hi\"", R"(not a valid log level: "say \"hi\"")"}, {"warnings", R"(not a valid log level: "warnings")"},
  };
  for (const auto& c : cases) {
    auto got = parse_level(c.text);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().message(), c.want);
  }
}

// The joined string also fixes the order of all_levels(), from panic down to trace. Values outside
// the enumeration, here 7 and -1, are named "unknown".
TEST(LevelName, NamesEveryLevelAndParsesBack) {
  std::string joined;
  for (Level level : all_levels()) {
    if (!joined.empty()) joined += ", ";
    joined += level_name(level);
    auto parsed = parse_level(level_name(level));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, level);
  }
  EXPECT_EQ(joined, "panic, fatal, error, warning, info, debug, trace");
  EXPECT_EQ(level_name(static_cast<Level>(7)), "unknown");
  EXPECT_EQ(level_name(static_cast<Level>(-1)), "unknown");
}

}  // namespace
}  // namespace vl::logging
