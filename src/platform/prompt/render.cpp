/*
 * Builds the strings of text and escape sequences that draw the edited line and the suggestions
 * under it; writing them is left to the caller. frame draws the line, then the list, and moves the
 * cursor back up to its column, so each frame can start from the row where the last one ended.
 * final and line_break draw the line alone and clear the list. Between frames the renderer
 * remembers the first visible suggestion, so the list scrolls only as far as the selection
 * requires.
 */
#include "platform/prompt/render.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "platform/prompt/display.hpp"
#include "platform/text/utf8.hpp"

namespace vl::prompt {
namespace {

// A position in the text made of the prefix (part 0) and the line (part 1).
struct Pos {
  int part;
  // Byte offset within the part; equal to the part's size, it stands just after the last
  // character.
  std::size_t at;
};

// Lets the walk back from the cursor cross from the line into the prefix without joining the two
// in a new string. It holds views, so both texts must outlive it.
class Joined {
 public:
  Joined(std::string_view prefix, std::string_view line) : parts_{prefix, line} {}

  [[nodiscard]] std::string_view part(int i) const { return parts_[i]; }

  // The position of the character before `p`, or false at the very start.
  bool back(Pos& p) const {
    // At the start of the line the walk goes on from the end of the prefix: with prefix "> ", {1,
    // 0} becomes {0, 2} and then {0, 1}. An empty prefix has no character to step to.
    if (p.at == 0) {
      if (p.part == 0 || parts_[0].empty()) return false;
      p = {0, parts_[0].size()};
    }
    p.at -= previous_char_length(parts_[p.part], p.at);
    return true;
  }

 private:
  std::string_view parts_[2];
};

}  // namespace

// With the prefix above, prefix_ stays empty and its width is 0, so the line has the whole row.
// The width is measured from prefix_, which must therefore be declared before prefix_width_.
Renderer::Renderer(std::string prefix, Echo echo, PrefixPlace place)
    : prefix_(place == PrefixPlace::Inline ? std::move(prefix) : std::string()),
      prefix_width_(text_width(prefix_)),
      echo_(echo),
      place_(place) {}

Renderer::Shown Renderer::shown(const LineEditor& editor) {
  if (echo_ == Echo::Plain) return {editor.Line(), editor.cursor()};
  // One star per character, whatever its width; the cursor keeps its place
  // among the characters.
  const std::string_view line = editor.Line();
  mask_.clear();
  std::size_t cursor = 0;
  for (std::size_t at = 0; at < line.size(); at += text::decode_utf8(line, at).length) {
    if (at < editor.cursor()) ++cursor;
    mask_ += '*';
  }
  // A star is one byte, so the count of characters before the cursor is also its byte offset: "né"
  // with the cursor at 3 becomes "**" with the cursor at 2.
  return {mask_, cursor};
}

// Returns the column of the cursor. With width 10, prefix "> " and the cursor after 20 letters,
// the text does not fit; the walk back takes 9 letters, drawing starts at byte 11 and the cursor
// lands in column 9.
int Renderer::draw_line(std::string& out, Shown shown_line, int width) const {
  const Joined joined(prefix_, shown_line.line);
  const std::string_view line = shown_line.line;
  const std::size_t cursor = shown_line.cursor;
  const int last = width - 1;  // the cursor's cell must fit too

  // Start at the beginning when the cursor fits; otherwise step back from the
  // cursor by at most a row's width.
  Pos start{0, 0};
  int col = prefix_width_;
  for (std::size_t at = 0; at < cursor && col <= last;) {
    const Glyph g = draw_glyph(line, at);
    col += g.width;
    at += g.bytes;
  }
  if (col > last) {
    Pos p{1, cursor};
    int used = 0;
    for (Pos q = p; joined.back(q);) {
      const int w = draw_glyph(joined.part(q.part), q.at).width;
      if (used + w > last) break;
      used += w;
      p = q;
    }
    start = p;
  }

  int drawn = 0;
  int cursor_col = -1;
  std::string piece;
  for (int part = start.part; part < 2; ++part) {
    const std::string_view text = joined.part(part);
    for (std::size_t at = part == start.part ? start.at : 0; at < text.size();) {
      if (part == 1 && at == cursor) cursor_col = drawn;
      piece.clear();
      const Glyph g = draw_glyph(text, at, &piece);
      // The glyph is drawn into piece first, so one that would cross the edge is left out whole.
      if (drawn + g.width > width) return cursor_col >= 0 ? cursor_col : std::min(drawn, last);
      out += piece;
      drawn += g.width;
      at += g.bytes;
    }
  }
  // A cursor at the end of the line matches no glyph start and takes the column after the last
  // glyph.
  return cursor_col >= 0 ? cursor_col : std::min(drawn, last);
}

int Renderer::draw_list(std::string& out, const LineEditor& editor, TermSize size) {
  const auto& list = editor.suggestions();
  const int width = size.cols - 1;
  const int rows =
      std::min({kListRows, size.rows - 1, static_cast<int>(std::min<std::size_t>(list.size(), kListRows))});
  // Also covers an empty list and a terminal of one row, where the line needs the only row.
  if (rows <= 0 || width < 4) return 0;
  const auto window = static_cast<std::size_t>(rows);
  const auto selected = editor.selected();
  if (!selected) {
    top_ = 0;
  } else if (*selected < top_) {
    top_ = *selected;
  } else if (*selected >= top_ + window) {
    top_ = *selected - window + 1;
  }
  // top_ may date from a longer list. If it is 8 and the last of 6 new entries is chosen with 5
  // rows, top_ becomes 5 and is cut here to 1, so the window ends with the list.
  top_ = std::min(top_, list.size() - window);

  // The text column is as wide as the widest text in the window, up to half
  // the row.
  int text_col = 1;
  for (std::size_t i = top_; i < top_ + window; ++i) {
    std::string ignored;
    text_col = std::max(text_col, draw_text(ignored, list[i].text, (width - 3) / 2));
  }
  for (std::size_t i = top_; i < top_ + window; ++i) {
    std::string row = " ";
    int used = 1 + draw_text(row, list[i].text, text_col);
    // With width 79 and text_col 10, "abc" uses 4 columns and the gap is 13 - 4 = 9, so
    // descriptions line up at column 13.
    const int gap = std::min(1 + text_col + 2, width) - used;
    row.append(static_cast<std::size_t>(std::max(gap, 0)), ' ');
    used += std::max(gap, 0);
    used += draw_text(row, list[i].Description, width - used - 1);
    // Padding to the full width makes the reverse video of the chosen row a bar of even length.
    row.append(static_cast<std::size_t>(std::max(width - used, 0)), ' ');
    const bool chosen = selected && *selected == i;
    out += "\r\n";
    out += chosen ? "\x1b[7m" : "\x1b[0m";
    out += row;
    out += "\x1b[0m\x1b[K";
  }
  return rows;
}

std::string Renderer::frame(const LineEditor& editor, TermSize size) {
  std::string out = "\r";
  const int col = draw_line(out, shown(editor), std::max(size.cols - 1, 1));
  out += "\x1b[K";
  const int rows = draw_list(out, editor, size);
  // Clears rows left over from a longer list; it must come before the cursor moves up, or it would
  // erase the new list.
  out += "\x1b[J";
  // Zero is skipped here and for the column below, because terminals take a count of 0 as 1.
  if (rows > 0) out += fmt::format("\x1b[{}A", rows);
  out += "\r";
  if (col > 0) out += fmt::format("\x1b[{}C", col);
  return out;
}

std::string Renderer::final(const LineEditor& editor, TermSize size) {
  std::string out = "\r";
  draw_line(out, shown(editor), std::max(size.cols - 1, 1));
  out += "\x1b[K\x1b[J";
  // With the prefix above and nothing typed, the cursor is already on an empty row, and a break
  // would leave a blank one.
  if (place_ == PrefixPlace::Inline || !editor.Line().empty()) out += "\r\n";
  return out;
}

// Unlike final, leaves the cursor on the line's own row, after the drawn text.
std::string Renderer::line_break(const LineEditor& editor, TermSize size) {
  std::string out = "\r";
  draw_line(out, shown(editor), std::max(size.cols - 1, 1));
  out += "\x1b[K\x1b[J";
  return out;
}

}  // namespace vl::prompt
