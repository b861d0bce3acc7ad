#pragma once
// How text is drawn on the terminal: the columns each character takes, and a
// safe form for everything that must never reach the terminal raw (control
// characters, invalid UTF-8, invisible formatting characters).

#include <cstddef>
#include <string>
#include <string_view>

namespace vl::prompt {

// One drawn unit of a text: the bytes of the source it stands for and the
// columns its drawn form takes.
struct Glyph {
  std::size_t bytes = 1;
  int width = 0;
};

// Measures the unit that starts at byte `at` of `text` (at < size) and, when
// `out` is given, appends its drawn form: the character itself when it is
// printable, otherwise an ASCII escape ("\x1b", "\u202e").
Glyph draw_glyph(std::string_view text, std::size_t at, std::string* out = nullptr);

// Appends the drawn form of `text`, cut so that it takes at most `max_width`
// columns; returns the columns taken.
int draw_text(std::string& out, std::string_view text, int max_width);

// The columns the drawn form of `text` takes.
int text_width(std::string_view text);

// The number of bytes of the character that ends just before byte `at`
// (at > 0); an invalid byte counts alone.
std::size_t previous_char_length(std::string_view text, std::size_t at);

}  // namespace vl::prompt
