#pragma once
// Draws the prompt: the prefix and the line on one terminal row, scrolled
// sideways so the cursor stays visible, and a window of the suggestion list
// under it. Every frame is drawn in place from the row of the line, and only
// what fits is measured, so a long line or a long list costs no more than a
// screenful.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/prompt/editor.hpp"

namespace vl::prompt {

struct TermSize {
  int cols = 80;
  int rows = 24;
};

// Suggestion rows shown at most; TAB scrolls the window through longer lists.
inline constexpr int kListRows = 6;

// How the typed text is shown: as it is, or one "*" per character (for
// secrets).
enum class Echo { Plain, Masked };

// Where the prefix stands: beside the line, or on rows of its own above it
// (on a terminal too narrow for both).
enum class PrefixPlace { Inline, Above };

class Renderer {
 public:
  // With PrefixPlace::Above, `prefix` has already been written and is not
  // drawn by the renderer.
  explicit Renderer(std::string prefix, Echo echo = Echo::Plain, PrefixPlace place = PrefixPlace::Inline);

  // The escape sequences and text that redraw the prompt, leaving the
  // terminal's cursor at the line's cursor. Starts from anywhere on the
  // prompt's row.
  std::string frame(const LineEditor& editor, TermSize size);
  // The last frame: the line without the list, then a line break. An empty
  // line under a prefix of its own leaves no blank row: the cursor stays at
  // the start of that row, for what comes next.
  std::string final(const LineEditor& editor, TermSize size);
  // The line without the list, the cursor after it: before the program
  // stops, so the shell's message starts on the row below, as after a
  // Ctrl-Z in the shell itself.
  std::string line_break(const LineEditor& editor, TermSize size);

 private:
  // The line as shown, and the cursor in it.
  struct Shown {
    std::string_view line;
    std::size_t cursor;
  };
  Shown shown(const LineEditor& editor);
  // Appends the prefix and the visible part of the line; returns the
  // column of the cursor.
  int draw_line(std::string& out, Shown line, int width) const;
  // Appends the rows of the suggestion window; returns how many.
  int draw_list(std::string& out, const LineEditor& editor, TermSize size);

  std::string prefix_;
  int prefix_width_;
  Echo echo_;
  PrefixPlace place_;
  std::string mask_;     // the masked line, when masked
  std::size_t top_ = 0;  // first suggestion in the window
};

}  // namespace vl::prompt
