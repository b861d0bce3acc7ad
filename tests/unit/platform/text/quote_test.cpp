/*
 * Pins down how text is quoted for display: whole strings by quote, one code point by quote_char,
 * and lists by backquote_list.
 */
#include <gtest/gtest.h>

#include "platform/text/quote.hpp"

namespace vl::text {
namespace {

TEST(Quote, EscapesLikeDoubleQuotedLiterals) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Unprintable code points take four hex digits, or eight above U+FFFF: U+F0000 gives \U000f0000.
  // The explicit length 4 keeps the final NUL, at which a plain literal would end.
  const Case cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
      {std::string("nul\0", 4), "\"nul\\x00\""},
      {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},  // printable: kept
      {"\xc2\xa0|\xe2\x80\xa8|\xef\xbb\xbf", "\"\\u00a0|\\u2028|\\ufeff\""},
      {"\xf3\xb0\x80\x80", "\"\\U000f0000\""},
      {"\xff\xc3", "\"\\xff\\xc3\""},           // invalid bytes
      {"\xc0\xaf", "\"\\xc0\\xaf\""},           // overlong form
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // encoded surrogate
      {"'", "\"'\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.out;
}

// Only the surrounding kind of quote is escaped.
TEST(Quote, SingleCharacters) {
  EXPECT_EQ(quote_char('x'), "'x'");
  EXPECT_EQ(quote_char('\''), "'\\''");
  EXPECT_EQ(quote_char('"'), "'\"'");
  EXPECT_EQ(quote_char('\n'), "'\\n'");
  EXPECT_EQ(quote_char(0x01), "'\\x01'");
  EXPECT_EQ(quote_char(0xe9), "'\xc3\xa9'");
  EXPECT_EQ(quote_char(0x85), "'\\u0085'");
}

TEST(Quote, BackquoteListFallsBackToDoubleQuotes) {
  EXPECT_EQ(backquote_list({}), "[]");
  EXPECT_EQ(backquote_list({"zzz"}), "[`zzz`]");
  // A space or tab may stand between backquotes; a backquote, a line feed or an invalid byte
  // forces the escaped form.
  EXPECT_EQ(backquote_list({"a b", "tab\there", "x`y", "nl\n", "\xff"}),
            "[`a b` `tab\there` \"x`y\" \"nl\\n\" \"\\xff\"]");
}

}  // namespace
}  // namespace vl::text
