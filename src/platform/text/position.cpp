/*
 * Turns a byte offset into a line and column by counting the line feeds before it, then decoding
 * characters from the start of its line.
 */
#include "platform/text/position.hpp"

#include <algorithm>

#include "platform/text/utf8.hpp"

namespace vl::text {

TextPosition position_of(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  TextPosition pos;
  pos.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_break = before.rfind('\n');
  const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
  // An offset inside a character counts that character whole: offset 1 in a two-byte character
  // gives column 2.
  for (std::size_t i = line_start; i < offset; i += decode_utf8(text, i).length) ++pos.column;
  return pos;
}

}  // namespace vl::text
