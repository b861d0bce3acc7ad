#pragma once
// UTF-8 checks for the JSON readers.

#include <cstddef>
#include <string_view>

namespace vl::json {

// Length (2 to 4) of the valid multi-byte UTF-8 sequence that starts at
// s[i], or 0 when it is invalid (overlong, surrogate, beyond U+10FFFF or cut
// short). s[i] must be at least 0x80.
size_t utf8_sequence_length(std::string_view s, size_t i);

// Appends code point `cp` (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, unsigned cp);

}  // namespace vl::json
