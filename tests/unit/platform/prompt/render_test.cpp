// What the prompt draws: one row for the prefix and the line, never wider
// than the terminal, the cursor on the line's cursor, a scrolling window of
// suggestions, and nothing from the text that a terminal would obey.

#include "platform/prompt/render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/prompt/display.hpp"
#include "platform/prompt/keys.hpp"

namespace vl::prompt {
namespace {

void type_keys(LineEditor& editor, std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed(bytes, keys);
  for (const auto& k : keys) editor.apply(k);
}

// A minimal terminal: plays a frame onto a grid of cells, row 0 being the
// prompt's row, and fails on any escape sequence a frame should not use.
struct Screen {
  std::vector<std::u32string> rows;
  int row = 0;
  int col = 0;
  int cols;
  std::vector<std::string> reversed;  // rows drawn in reverse video

  explicit Screen(int width) : cols(width) {}

  void put(char32_t c, int width) {
    while (static_cast<int>(rows.size()) <= row) rows.emplace_back();
    auto& r = rows[static_cast<std::size_t>(row)];
    if (r.size() < static_cast<std::size_t>(col) + 1) r.resize(static_cast<std::size_t>(col) + 1, U' ');
    r[static_cast<std::size_t>(col)] = c;
    col += width;
    EXPECT_LE(col, cols) << "a row wraps";
  }

  void play(const std::string& frame) {
    bool reverse = false;
    for (std::size_t i = 0; i < frame.size();) {
      const char c = frame[i];
      if (c == '\r') {
        col = 0, ++i;
      } else if (c == '\n') {
        ++row, ++i;
      } else if (c == '\x1b') {
        ASSERT_LT(i + 1, frame.size());
        ASSERT_EQ(frame[i + 1], '[') << "only CSI sequences";
        std::size_t j = i + 2;
        int n = 0;
        while (j < frame.size() && std::isdigit(static_cast<unsigned char>(frame[j]))) n = n * 10 + (frame[j++] - '0');
        ASSERT_LT(j, frame.size());
        const char fin = frame[j];
        if (fin == 'A')
          row -= n;
        else if (fin == 'C')
          col += n;
        else if (fin == 'K' || fin == 'J') {
          // clearing: cells right of the cursor (and below for J)
          if (static_cast<int>(rows.size()) > row && static_cast<int>(rows[row].size()) > col) rows[row].resize(col);
          if (fin == 'J' && static_cast<int>(rows.size()) > row + 1) rows.resize(row + 1);
        } else if (fin == 'm')
          reverse = n == 7;
        else
          ADD_FAILURE() << "unexpected sequence ending in " << fin;
        if (fin == 'm' && reverse) reversed.push_back(std::to_string(row));
        i = j + 1;
      } else {
        const auto b = static_cast<unsigned char>(c);
        ASSERT_GE(b, 0x20) << "raw control byte in frame";
        ASSERT_NE(b, 0x7F);
        const Glyph g = draw_glyph(frame, i);
        // The grid only needs to know that some character sits here.
        put(b < 0x80 ? char32_t{b} : char32_t{0xFFFD}, g.width);
        i += g.bytes;
      }
    }
  }

  [[nodiscard]] std::string text(int r) const {
    std::string out;
    if (r >= static_cast<int>(rows.size())) return out;
    for (char32_t c : rows[static_cast<std::size_t>(r)]) out += c < 0x80 ? static_cast<char>(c) : '#';
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }
};

std::vector<Suggestion> many(int n) {
  std::vector<Suggestion> out;
  for (int i = 0; i < n; ++i) out.push_back({"id" + std::to_string(i), "name " + std::to_string(i)});
  return out;
}

TEST(Renderer, ShortLineShowsPrefixLineAndCursor) {
  LineEditor editor(nullptr);
  type_keys(editor, "abc\x1b[D");
  Renderer r("Host (default: x): ");
  Screen s(80);
  s.play(r.frame(editor, {80, 24}));
  EXPECT_EQ(s.text(0), "Host (default: x): abc");
  EXPECT_EQ(s.row, 0);
  EXPECT_EQ(s.col, 21);
}

TEST(Renderer, NarrowTerminalScrollsSidewaysAndKeepsTheCursorVisible) {
  for (int cols : {20, 10, 3, 1}) {
    LineEditor editor(nullptr);
    Renderer r("Customer ID (press TAB to autocomplete) (default: ): ");
    Screen s(cols);
    s.play(r.frame(editor, {cols, 24}));
    EXPECT_LT(s.col, std::max(cols, 1)) << cols;
    type_keys(editor, std::string(300, 'z').append("\x1b[H"));
    s.play(r.frame(editor, {cols, 24}));
    EXPECT_EQ(s.row, 0);
    EXPECT_LT(s.col, std::max(cols, 1)) << cols;
    // At home the cursor sits on the first z, right after the prefix's end.
    if (cols >= 3) {
      EXPECT_EQ(s.text(0)[static_cast<std::size_t>(s.col)], 'z') << cols;
      EXPECT_EQ(s.text(0)[static_cast<std::size_t>(s.col) - 1], ' ') << cols;
    }
    type_keys(editor, "\x1b[F");
    s.play(r.frame(editor, {cols, 24}));
    EXPECT_LT(s.col, std::max(cols, 1)) << cols;
    EXPECT_EQ(s.text(0).substr(0, static_cast<std::size_t>(s.col)), std::string(static_cast<std::size_t>(s.col), 'z'));
  }
}

TEST(Renderer, WideCharactersTakeTwoColumns) {
  LineEditor editor(nullptr);
  type_keys(editor, "\xe4\xb8\xad\xe6\x96\x87");  // two wide characters
  Renderer r("> ");
  Screen s(20);
  s.play(r.frame(editor, {20, 24}));
  EXPECT_EQ(s.col, 6);
  // Scrolled on a narrow terminal, a wide character is never cut in half.
  LineEditor long_line(nullptr);
  std::string wide;
  for (int i = 0; i < 50; ++i) wide += "\xe4\xb8\xad";
  type_keys(long_line, wide);
  Screen n(9);
  n.play(r.frame(long_line, {9, 24}));
  EXPECT_LE(n.col, 8);
}

TEST(Renderer, HostileTextIsEscapedNotSentRaw) {
  LineEditor editor([](const Document&) {
    return std::vector<Suggestion>{
        {"id\x1b]0;pwned\x07", "evil\x1b[2J\r\nname\xff\xc2\x9b"},
        {"i2",
         "bidi \xe2\x80\xae"
         "txt"},
    };
  });
  Renderer r("Key (default: \x1b[31mred\x7f): ");
  const std::string frame = r.frame(editor, {80, 24});
  Screen s(80);
  s.play(frame);  // fails on any raw control byte or unknown sequence
  EXPECT_NE(s.text(0).find("\\x1b[31mred\\x7f"), std::string::npos) << s.text(0);
  EXPECT_NE(s.text(1).find("id\\x1b]0;pwned\\x07"), std::string::npos) << s.text(1);
  EXPECT_NE(s.text(1).find("evil\\x1b[2J\\x0d\\x0aname\\xff\\xc2\\x9b"), std::string::npos) << s.text(1);
  EXPECT_NE(s.text(2).find("bidi \\u202etxt"), std::string::npos) << s.text(2);
}

TEST(Renderer, ListWindowScrollsWithTheSelection) {
  const auto list = many(100000);
  LineEditor editor([&list](const Document&) { return list; });
  Renderer r("> ");
  Screen s(40);
  s.play(r.frame(editor, {40, 24}));
  EXPECT_EQ(s.rows.size(), static_cast<std::size_t>(1 + kListRows));
  EXPECT_EQ(s.text(1), " id0  name 0");
  EXPECT_EQ(s.row, 0) << "the cursor goes back to the line";

  std::string tabs(kListRows + 2, '\t');  // select the eighth suggestion
  type_keys(editor, tabs);
  s.play(r.frame(editor, {40, 24}));
  EXPECT_EQ(s.text(0), "> id7");
  EXPECT_EQ(s.text(kListRows), " id7  name 7");  // the selection is on the window's last row
  EXPECT_EQ(s.text(1), " id2  name 2");
  EXPECT_EQ(s.reversed, std::vector<std::string>{std::to_string(kListRows)});

  type_keys(editor, "\x1b[Z\x1b[Z\x1b[Z\x1b[Z\x1b[Z\x1b[Z");  // back to id1: the window follows upwards
  s.reversed.clear();
  s.play(r.frame(editor, {40, 24}));
  EXPECT_EQ(s.text(0), "> id1");
  EXPECT_EQ(s.text(1), " id1  name 1");
  EXPECT_EQ(s.reversed, std::vector<std::string>{"1"});

  // Fewer rows than the window: the list shrinks to fit above the bottom.
  Screen small(40);
  small.play(r.frame(editor, {40, 3}));
  EXPECT_EQ(small.rows.size(), 3u);
  // The final frame removes the list and ends the line.
  s.play(r.final(editor, {40, 24}));
  EXPECT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.text(0), "> id1");
  EXPECT_EQ(s.row, 1);
}

TEST(Renderer, ListRowsFitANarrowTerminal) {
  LineEditor editor([](const Document&) {
    return std::vector<Suggestion>{{"a-very-long-customer-identifier", "A very long customer name indeed"},
                                   {"\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad",
                                    "\xe6\x96\x87\xe6\x96\x87\xe6\x96\x87\xe6\x96\x87\xe6\x96\x87\xe6\x96\x87"}};
  });
  Renderer r("> ");
  for (int cols : {20, 8, 4, 2}) {
    Screen s(cols);
    s.play(r.frame(editor, {cols, 24}));  // fails if a row would wrap
    EXPECT_EQ(s.row, 0);
  }
}

TEST(Renderer, AMaskedLineShowsOneStarPerCharacter) {
  LineEditor editor(nullptr);
  type_keys(editor, "s3cr\xc3\xa9t\x1b[D");  // six characters, one of two bytes; the cursor before the last
  Renderer r("Key: ", Echo::Masked);
  for (const std::string& frame : {r.frame(editor, {80, 24}), r.final(editor, {80, 24})}) {
    EXPECT_EQ(frame.find("s3cr"), std::string::npos) << frame;
    EXPECT_EQ(frame.find('t'), std::string::npos) << frame;
  }
  Screen s(80);
  s.play(r.frame(editor, {80, 24}));
  EXPECT_EQ(s.text(0), "Key: ******");
  EXPECT_EQ(s.col, 10);
  // A line wider than the terminal scrolls as a plain one does.
  type_keys(editor, std::string(100, 'k'));
  Screen narrow(20);
  narrow.play(r.frame(editor, {20, 24}));
  EXPECT_EQ(narrow.text(0), std::string(19, '*'));
}

TEST(Renderer, AnEmptyAnswerUnderAPrefixOfItsOwnLeavesNoBlankRow) {
  // The prompt writes such a prefix itself, then the renderer draws below.
  const std::string prefix = "Host (default: x):";
  struct Case {
    const char* typed;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"", {prefix, "Next"}},
      {"abc", {prefix, "abc", "Next"}},
  };
  for (const auto& c : cases) {
    LineEditor editor(nullptr);
    type_keys(editor, c.typed);
    Renderer r(prefix, Echo::Plain, PrefixPlace::Above);
    Screen s(20);
    s.play(prefix + "\r\n");
    s.play(r.frame(editor, {20, 24}));
    EXPECT_EQ(s.text(1), c.typed);
    s.play(r.final(editor, {20, 24}));
    s.play("Next");  // what comes after the answer
    std::vector<std::string> rows;
    for (int i = 0; i < static_cast<int>(s.rows.size()); ++i) rows.push_back(s.text(i));
    EXPECT_EQ(rows, c.rows) << c.typed;
  }
  // Beside the line, the final frame ends the row as before.
  LineEditor editor(nullptr);
  Renderer inline_prefix("> ");
  EXPECT_EQ(inline_prefix.final(editor, {80, 24}).substr(inline_prefix.final(editor, {80, 24}).size() - 2), "\r\n");
}

}  // namespace
}  // namespace vl::prompt
