#pragma once
// Where a byte of a text lies, as an editor shows it.

#include <cstddef>
#include <string_view>

namespace vl::text {

// Both count from 1. Lines end at line feeds (a carriage return before one
// belongs to the line it ends). The column counts characters (UTF-8 code
// points, each invalid byte one character, a tab one character), not bytes.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The position of byte `offset` of `text` (offset <= size: the size is the
// place just past the last character).
TextPosition position_of(std::string_view text, std::size_t offset);

}  // namespace vl::text
