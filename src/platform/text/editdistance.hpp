#pragma once
// Edit distance between two texts, used to suggest a command for a mistyped
// word.

#include <cstddef>
#include <string_view>

namespace vl::text {

// The Levenshtein distance between `a` and `b` (insertions, deletions and
// substitutions of single bytes, each costing 1).
std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace vl::text
