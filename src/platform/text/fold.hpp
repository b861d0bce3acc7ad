#pragma once
// Comparing names without regard to case: ASCII for JSON keys and header
// names, Unicode lower case for searching names typed by people.

#include <string>
#include <string_view>

namespace vl::text {

bool equal_fold_ascii(std::string_view a, std::string_view b);

// The text with every letter in lower case (Unicode simple case mapping).
// Invalid UTF-8 bytes are kept as they are.
std::string to_lower(std::string_view text);

}  // namespace vl::text
