#pragma once
// Draws the prompt: the prefix and the line on one terminal row, scrolled
// sideways so the cursor stays visible, and a window of the suggestion list
// under it. Every frame is drawn in place from the row of the line, and only
// what fits is measured, so a long line or a long list costs no more than a
// screenful.

#include <cstddef>
#include <string>

#include "platform/prompt/editor.hpp"

namespace vl::prompt {

struct TermSize {
  int cols = 80;
  int rows = 24;
};

// Suggestion rows shown at most; TAB scrolls the window through longer lists.
inline constexpr int kListRows = 6;

class Renderer {
 public:
  explicit Renderer(std::string prefix);

  // The escape sequences and text that redraw the prompt, leaving the
  // terminal's cursor at the line's cursor. Starts from anywhere on the
  // prompt's row.
  std::string Frame(const LineEditor& editor, TermSize size);
  // The last frame: the line without the list, then a line break.
  std::string Final(const LineEditor& editor, TermSize size);

 private:
  // Appends the prefix and the visible part of the line; returns the
  // column of the cursor.
  int draw_line(std::string& out, const LineEditor& editor, int width) const;
  // Appends the rows of the suggestion window; returns how many.
  int draw_list(std::string& out, const LineEditor& editor, TermSize size);

  std::string prefix_;
  int prefix_width_;
  std::size_t top_ = 0;  // first suggestion in the window
};

}  // namespace vl::prompt
