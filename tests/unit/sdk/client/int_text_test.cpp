/*
 * Tests the text helpers for integers: parse_int64, which returns a value or an error in the
 * wording of Go's strconv, and quote_text, which puts a text in double quotes with escapes.
 */
#include "sdk/client/int_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vl::sdk::client {
namespace {

TEST(ParseInt64, ReportsOverflowBeforeLaterBadCharacters) {
  // A value that is already too large is reported as out of range even when
  // a bad character follows, as the number parser does.
  const auto r = parse_int64("99999999999999999999x");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), R"(strconv.ParseInt: parsing "99999999999999999999x": value out of range)");
  // Here the x comes before the digits that would overflow, so the syntax error wins: the first
  // problem from the left decides.
  const auto bad = parse_int64("12x99999999999999999999");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), R"(strconv.ParseInt: parsing "12x99999999999999999999": invalid syntax)");
}

TEST(ParseInt64, AcceptsTheWholeSignedRange) {
  // The negative limit is one larger in magnitude than the positive one, so 9223372036854775808 is
  // valid only with a minus sign.
  EXPECT_EQ(parse_int64("-9223372036854775808").value(), INT64_MIN);
  EXPECT_EQ(parse_int64("+9223372036854775807").value(), INT64_MAX);
  EXPECT_FALSE(parse_int64("9223372036854775808").has_value());
  EXPECT_FALSE(parse_int64("-").has_value());
}

TEST(QuoteText, EscapesQuotesControlsAndBrokenUtf8ButKeepsValidText) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", R"("abc")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r", R"("\n\t\r")"},
      {std::string("\x01\x7f", 2), R"("\x01\x7f")"},
      {"h\xC3\xA9", "\"h\xC3\xA9\""},
      {"bad\xFF", R"("bad\xff")"},
      {"cut\xE2\x82", R"("cut\xe2\x82")"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(quote_text(in), want) << in;
}

}  // namespace
}  // namespace vl::sdk::client
