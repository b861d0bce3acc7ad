/*
 * Checks the layout of tab-separated text into aligned columns, and the width count the alignment
 * rests on. Most cases go through one helper that writes a text whole or byte by byte, flushes,
 * and returns what reached the output. The flush is needed because lines are held back while a
 * later one could still widen their columns. Further tests cover when held lines are released,
 * large inputs, and errors from the output below, which surface in whichever call does the
 * writing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/columns/column_writer.hpp"

namespace vl::columns {
namespace {

// The dashboard's settings: no least width, four spaces of padding.
const ColumnOptions kDashboard{.min_width = 0, .tab_width = 4, .padding = 4, .pad_char = ' '};

struct Case {
  const char* name;
  std::string in;
  std::string out;
  // Rows that give no options use the dashboard's settings, so only the rows about width, fill or
  // tabs set their own.
  ColumnOptions options = kDashboard;
};

// Checks with EXPECT because ASSERT returns without a value and cannot be used in a function that
// returns a string.
std::string laid_out(const std::string& in, const ColumnOptions& options, bool byte_by_byte) {
  StringOutput out;
  ColumnWriter w(out, options);
  if (byte_by_byte) {
    // The view points at the loop variable, which is gone after each step, so the writer has to
    // keep its own copy of what it holds back.
    for (char c : in) EXPECT_TRUE(w.write(std::string_view(&c, 1)));
  } else {
    EXPECT_TRUE(w.write(in));
  }
  EXPECT_TRUE(w.flush());
  return out.text();
}

TEST(ColumnWriter, LaysOutColumnsBlockByBlock) {
  // A column is as wide as its widest cell plus the padding: "ccc" gives 3 + 4 = 7, so "a" gets
  // six spaces. Only cells that end in a tab count, so a line with fewer tabs splits the columns
  // it does not reach: "b" and "ww" are then padded to 5 and 6 on their own. With tabs as fill,
  // "abcd" needs 4 + 1 = 5, rounded up to 8, so "a" takes two tabs and "abcd" one.
  const Case cases[] = {
      {"widest cell plus padding", "a\tbb\tc\nccc\td\te\n", "a      bb    c\nccc    d     e\n"},
      {"last cell unpadded", "x\ty\nxx\tyyyyyy\n", "x     y\nxx    yyyyyy\n"},
      {"code points, not bytes", "\xc3\xa9t\xc3\xa9\tx\nab\ty\n", "\xc3\xa9t\xc3\xa9    x\nab     y\n"},
      {"wide script", "\xe6\x97\xa5\xe6\x9c\xac\tx\nabc\ty\n", "\xe6\x97\xa5\xe6\x9c\xac     x\nabc    y\n"},
      {"each invalid byte counts one", "\xff\xfe\tx\nabc\ty\n", "\xff\xfe     x\nabc    y\n"},
      {"truncated sequence", "\xe2\x82\tx\na\ty\n", "\xe2\x82    x\na     y\n"},
      {"a line without a tab ends the block", "a\tb\nlonger\nccc\td\n", "a    b\nlonger\nccc    d\n"},
      {"a shorter line splits the next column", "aaaa\tb\tc\nx\ty\nz\tww\tv\n",
       "aaaa    b    c\nx       y\nz       ww    v\n"},
      {"header in the block", "ID\tName\nlong-id-1\tn\n", "ID           Name\nlong-id-1    n\n"},
      {"empty cells are padded too", "\tb\n\t\n", "    b\n    \n"},
      {"empty lines", "\n\n", "\n\n"},
      {"nothing", "", ""},
      {"open last line", "a\tb\ncc\td", "a     b\ncc    d"},
      {"open line ending in a tab", "a\t", "a"},
      {"least width", "a\tb\n", "a         b\n", {.min_width = 10, .tab_width = 8, .padding = 1, .pad_char = ' '}},
      {"other fill",
       "a\tb\nabc\tc\n",
       "a...b\nabc.c\n",
       {.min_width = 0, .tab_width = 8, .padding = 1, .pad_char = '.'}},
      {"tabs round up to whole tabs",
       "a\tb\nabcd\tc\n",
       "a\t\tb\nabcd\tc\n",
       {.min_width = 0, .tab_width = 4, .padding = 1, .pad_char = '\t'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(laid_out(c.in, c.options, false), c.out) << c.name;
    // Cut anywhere, even inside a character, the text lays out the same.
    EXPECT_EQ(laid_out(c.in, c.options, true), c.out) << c.name << " (byte by byte)";
  }
}

// A line without a tab ends every open column, so the widths above it are final and the lines go
// out within the same write. "next" starts a new block and waits for the flush.
TEST(ColumnWriter, HoldsLinesUntilFlushUnlessALineHasNoTab) {
  StringOutput out;
  ColumnWriter w(out, kDashboard);
  ASSERT_TRUE(w.write("h1\th2\n"));
  ASSERT_TRUE(w.write("x\ty\n"));
  EXPECT_EQ(out.text(), "");  // a later line may still widen the column
  ASSERT_TRUE(w.write("single\nnext\tz\n"));
  EXPECT_EQ(out.text(), "h1    h2\nx     y\nsingle\n");
  ASSERT_TRUE(w.flush());
  EXPECT_EQ(out.text(), "h1    h2\nx     y\nsingle\nnext    z\n");

  // A header of one cell goes out before anything else is written.
  StringOutput one;
  ColumnWriter single(one, kDashboard);
  ASSERT_TRUE(single.write("ID\n"));
  EXPECT_EQ(one.text(), "ID\n");
}

TEST(ColumnWriter, ManyLinesAndColumnsLayOutInPiecesAsOneWould) {
  std::string in;
  std::string want;
  // The first id with five digits is in row 10000, so the padding of row 0 depends on a line far
  // below: "0" gets eight spaces.
  for (int i = 0; i < 20000; ++i) {
    const std::string id = std::to_string(i);
    in += id + "\tx\n";
    want += id + std::string(5 + 4 - id.size(), ' ') + "x\n";  // the widest id has five digits
  }
  EXPECT_EQ(laid_out(in, kDashboard, false), want);

  std::string wide;
  // One line with 10000 tabs opens as many columns, each 2 + 4 = 6 wide. The last cell follows the
  // final tab and gets no padding.
  for (int i = 0; i < 10000; ++i) wide += "ID\t";
  wide += "ID\n";
  std::string wide_want;
  for (int i = 0; i < 10000; ++i) wide_want += "ID    ";
  wide_want += "ID\n";
  EXPECT_EQ(laid_out(wide, kDashboard, false), wide_want);
}

class FailingOutput : public Output {
 public:
  Status write(std::string_view) override { return fail("disk full"); }
};

// A line with a tab is only held, so its write succeeds and the error appears at the flush. A line
// without one goes to the output at once, so there the write itself fails.
TEST(ColumnWriter, WriteErrorsAreReturned) {
  FailingOutput out;
  ColumnWriter held(out, kDashboard);
  ASSERT_TRUE(held.write("a\tb\n"));
  auto flushed = held.flush();
  ASSERT_FALSE(flushed);
  EXPECT_EQ(flushed.error().message(), "disk full");

  ColumnWriter single(out, kDashboard);
  EXPECT_FALSE(single.write("a\n"));
}

// The width is the number of code points, not bytes, and each byte that belongs to no valid
// sequence adds one. The four bytes of the emoji and the "!" therefore give 2, and a lone lead
// byte gives 1.
TEST(DisplayWidth, CountsCodePoints) {
  EXPECT_EQ(display_width(""), 0u);
  EXPECT_EQ(display_width("abc"), 3u);
  EXPECT_EQ(display_width("\xc3\xa9"), 1u);
  EXPECT_EQ(display_width("\xf0\x9f\x98\x80!"), 2u);
  EXPECT_EQ(display_width("\xed\xa0\x80"), 3u);  // a surrogate is three invalid bytes
  EXPECT_EQ(display_width("\xc3"), 1u);
}

}  // namespace
}  // namespace vl::columns
