/*
 * Runs texts through go_quote and compares each result with a fixed double-quoted form: control
 * characters and invalid bytes come out as backslash escapes, while letters such as ü and emoji
 * stay as they are.
 */
#include "platform/settings/go_quote.hpp"

#include <gtest/gtest.h>

namespace vl::settings {
namespace {

struct QuoteCase {
  std::string text;
  std::string quoted;
};

const QuoteCase kCases[] = {
    {"xml", "\"xml\""},
    {"", "\"\""},
    {"a\"b\\c", "\"a\\\"b\\\\c\""},
    {"\n\t\r\a\b\f\v", "\"\\n\\t\\r\\a\\b\\f\\v\""},
    {"\x01\x7f", "\"\\x01\\x7f\""},
    {"\xff", "\"\\xff\""},
    {"ünï", "\"ünï\""},
    {"\xe2\x80\xa8", "\"\\u2028\""},
    {"\xc2\xa0", "\"\\u00a0\""},
    {"\xf3\xb0\x80\x80", "\"\\U000f0000\""},
    {"😀", "\"😀\""},
};

TEST(GoQuote, EscapesLikeTheErrorMessagesExpect) {
  for (const QuoteCase& c : kCases) EXPECT_EQ(go_quote(c.text), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace vl::settings
