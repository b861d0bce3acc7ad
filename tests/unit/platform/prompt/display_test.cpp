/*
 * Checks how text is turned into what a terminal may show: draw_text writes a drawable form and
 * returns its columns, text_width gives that width without drawing, and previous_char_length steps
 * back over one character. Widths are terminal columns, while lengths and offsets are bytes.
 */
#include "platform/prompt/display.hpp"

#include <gtest/gtest.h>

namespace vl::prompt {
namespace {

TEST(Display, WidthsAndSafeForms) {
  struct Case {
    std::string in;
    std::string drawn;
    int width;
  };
  const Case cases[] = {
      {"abc", "abc", 3},
      {"h\xc3\xa9", "h\xc3\xa9", 2},
      {"e\xcc\x81", "e\xcc\x81", 1},                                // combining accent
      {"\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87", 4},  // wide
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", 2},                  // emoji
      {"a\x1b[2Jb", "a\\x1b[2Jb", 9},
      {"\r\n\t\x7f", "\\x0d\\x0a\\x09\\x7f", 16},
      {"\xc2\x9b", "\\xc2\\x9b", 8},            // C1 control
      {"\xff\xe2\x82", "\\xff\\xe2\\x82", 12},  // invalid, cut short
      {"\xe2\x80\xae", "\\u202e", 6},           // bidi override
      {"\xe2\x80\x8b", "\\u200b", 6},           // zero-width space
  };
  for (const auto& c : cases) {
    std::string out;
    // The limit of 1000 columns is far above the widest case, so nothing is cut and the returned
    // width must agree with text_width.
    EXPECT_EQ(draw_text(out, c.in, 1000), c.width) << c.drawn;
    EXPECT_EQ(out, c.drawn);
    EXPECT_EQ(text_width(c.in), c.width) << c.drawn;
  }
}

TEST(Display, CutsAtTheWidthWithoutSplittingACharacter) {
  std::string out;
  // Each character takes two columns: the second would reach column 4 of 3, so it is left out and
  // 2 comes back, not 3.
  EXPECT_EQ(draw_text(out, "\xe4\xb8\xad\xe6\x96\x87", 3), 2);
  EXPECT_EQ(out, "\xe4\xb8\xad");
  out.clear();
  EXPECT_EQ(draw_text(out, "ab\x1b", 5), 2);  // an escape is shown whole or not at all
  EXPECT_EQ(out, "ab");
}

TEST(Display, PreviousCharLength) {
  // Characters end at byte offsets 1, 3, 6 and 10, the stray byte at 11; the second argument is
  // such an end.
  const std::string s = "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\x80";
  EXPECT_EQ(previous_char_length(s, 1), 1u);
  EXPECT_EQ(previous_char_length(s, 3), 2u);
  EXPECT_EQ(previous_char_length(s, 6), 3u);
  EXPECT_EQ(previous_char_length(s, 10), 4u);
  EXPECT_EQ(previous_char_length(s, 11), 1u);  // a stray continuation byte
}

}  // namespace
}  // namespace vl::prompt
