#include "platform/text/position.hpp"

#include <string>

#include <gtest/gtest.h>

namespace vl::text {
namespace {

TEST(PositionOf, CountsLinesAtLineFeedsAndColumnsInCharacters) {
  struct Case {
    std::string text;
    size_t offset;
    size_t line;
    size_t column;
  };
  const Case cases[] = {
      {"", 0, 1, 1},
      {"abc", 0, 1, 1},
      {"abc", 2, 1, 3},
      {"abc", 3, 1, 4},    // just past the end
      {"abc", 99, 1, 4},   // beyond the end: the end
      {"a\nbc", 1, 1, 2},  // the line feed ends line 1
      {"a\nbc", 2, 2, 1},
      {"a\n\n\nbc", 5, 4, 2},
      {"a\r\nb", 3, 2, 1},                        // CR LF is one line break
      {"a\rb", 2, 1, 3},                          // a lone CR is not
      {"\t\tx", 2, 1, 3},                         // a tab is one character
      {"\xc3\xa9x", 2, 1, 2},                     // é is one character of two bytes
      {"x\n\xe6\x97\xa5\xe6\x9c\xac!", 8, 2, 3},  // two characters of three bytes
      {"\xf0\x9f\x98\x80!", 4, 1, 2},             // one of four bytes
      {"\xff\xfe!", 2, 1, 3},                     // each invalid byte is one character
      {"\xe6\x97!", 2, 1, 3},                     // so is each byte of a cut-off sequence
  };
  for (const auto& c : cases) {
    const TextPosition at = position_of(c.text, c.offset);
    EXPECT_EQ(at.line, c.line) << testing::PrintToString(c.text) << " at " << c.offset;
    EXPECT_EQ(at.column, c.column) << testing::PrintToString(c.text) << " at " << c.offset;
  }
}

}  // namespace
}  // namespace vl::text
