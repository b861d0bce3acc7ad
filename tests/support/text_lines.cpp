/*
 * Splits text by taking one line at a time off the front of a view; the returned lines are copies.
 */
#include "support/text_lines.hpp"

namespace vl::testing {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    lines.emplace_back(text.substr(0, nl));
    // Drops the line feed too: "a\n" leaves an empty view, which ends the loop after one line.
    text.remove_prefix(nl + 1);
  }
  return lines;
}

}  // namespace vl::testing
