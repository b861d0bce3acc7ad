#pragma once
// Line splitting for assertions on program output.

#include <string>
#include <string_view>
#include <vector>

namespace vl::testing {

// Splits at "\n". A final line feed ends the last line and adds no empty
// line; "" gives no lines; a "\r" before the "\n" is kept.
std::vector<std::string> split_lines(std::string_view text);

}  // namespace vl::testing
