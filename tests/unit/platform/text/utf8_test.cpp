#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vl::text {
namespace {

TEST(DecodeUtf8, AcceptsOnlyShortestFormsOfValidCodePoints) {
  struct Case {
    std::string in;
    bool valid;
    char32_t value;
    size_t length;
  };
  const Case cases[] = {
      {"a", true, 'a', 1},
      {"\xc3\xa9", true, 0xE9, 2},
      {"\xe2\x80\xa8", true, 0x2028, 3},
      {"\xf0\x9f\x98\x80", true, 0x1F600, 4},
      {"\xf4\x8f\xbf\xbf", true, 0x10FFFF, 4},
      {"\xc0\xaf", false, 0, 1},          // overlong
      {"\xe0\x80\xaf", false, 0, 1},      // overlong
      {"\xed\xa0\x80", false, 0, 1},      // surrogate
      {"\xf4\x90\x80\x80", false, 0, 1},  // beyond U+10FFFF
      {"\xe2\x82", false, 0, 1},          // cut short
      {"\x80", false, 0, 1},              // lone continuation byte
      {"\xc3x", false, 0, 1},             // continuation missing
  };
  for (const auto& c : cases) {
    const CodePoint cp = decode_utf8(c.in, 0);
    EXPECT_EQ(cp.valid, c.valid) << c.in;
    EXPECT_EQ(cp.length, c.length) << c.in;
    if (c.valid) {
      EXPECT_EQ(cp.value, c.value) << c.in;
    }
  }
}

TEST(Utf8, EncodesWhatItDecodesAndChecksWholeTexts) {
  for (char32_t value : {char32_t{0x41}, char32_t{0xE9}, char32_t{0x800}, char32_t{0xFFFD}, char32_t{0x10FFFF}}) {
    std::string text;
    append_utf8(text, value);
    const CodePoint cp = decode_utf8(text, 0);
    EXPECT_TRUE(cp.valid);
    EXPECT_EQ(cp.value, value);
    EXPECT_EQ(cp.length, text.size());
  }
  EXPECT_TRUE(is_valid_utf8("h\xc3\xa9llo \xf0\x9f\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("h\xc3\xa9llo \xf0\x9f\x98"));
  EXPECT_EQ(printable_text("a\x1b[31mb\xff"), "a\\x1b[31mb\\xff");
}

// Every control character (C0, DEL, C1), line feeds and tabs included, and
// each invalid byte shows as \xNN; printable text, Latin-1 spaces among it,
// stays.
TEST(Utf8, PrintableTextEscapesControlsAndInvalidBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain \xc3\xa9 text", "plain \xc3\xa9 text"},
      {"a\nb\tc", "a\\x0ab\\x09c"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"x\ry\x7f", "x\\x0dy\\x7f"},
      {"\xc2\x9b"
       "31m \xc2\xa0",
       "\\xc2\\x9b31m \xc2\xa0"},
      {"bad \xff\xe2\x82", "bad \\xff\\xe2\\x82"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(printable_text(in), want) << in;
}

// Only the line feeds and tabs at the kept offsets stay; one elsewhere, or
// an offset where something else stands, is escaped like the rest.
TEST(Utf8, PrintableTextKeepsOnlyTheGivenLineBreaks) {
  struct Case {
    std::string in;
    std::vector<std::size_t> kept;
    std::string want;
  };
  const Case cases[] = {
      {"a\nb\n", {1}, "a\nb\\x0a"},
      {"a\nb\n", {3}, "a\\x0ab\n"},
      {"a\nb\tc", {1, 3}, "a\nb\tc"},
      {"a\nb", {}, "a\\x0ab"},
      {"ab\r\n", {2, 3}, "ab\\x0d\n"},              // a kept carriage return is no line break
      {"x\xe2\x80\xaey\n", {1, 5}, "x\\u202ey\n"},  // nor is a direction control
      {"\xff\n", {0, 1}, "\\xff\n"},
      {"a\n", {1, 7}, "a\n"},  // an offset past the end keeps nothing
  };
  for (const auto& c : cases) EXPECT_EQ(printable_text(c.in, c.kept), c.want) << c.in;
}

// The controls that turn the direction of the text after them are shown as
// \uNNNN in both forms; the marks beside them (U+200E, U+200F) are text.
TEST(Utf8, BidirectionalControlsAreEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\u202ab\u202bc\u202cd\u202de\u202ef", "a\\u202ab\\u202bc\\u202cd\\u202de\\u202ef"},
      {"\u2066x\u2067y\u2068z\u2069", "\\u2066x\\u2067y\\u2068z\\u2069"},
      {"\u2029\u202f\u2065\u206a\u200f", "\u2029\u202f\u2065\u206a\u200f"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(printable_text(in), want) << in;
    EXPECT_EQ(printable_text(in, std::vector<std::size_t>{0}), want) << in;
  }
}

}  // namespace
}  // namespace vl::text
