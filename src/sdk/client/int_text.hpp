#pragma once
// Strict decimal integer parsing with the number parser's own error texts,
// e.g. `strconv.ParseInt: parsing "3 0": invalid syntax`.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/error.hpp"

namespace vl::sdk::client {

// Parses an optional "+" or "-" followed by one or more ASCII digits, within
// the 64-bit signed range; nothing else is accepted.
vl::Result<int64_t> parse_int64(std::string_view text);

// `text` as a double-quoted literal with escapes for quotes, backslashes,
// control characters and bytes that are not UTF-8.
std::string quote_text(std::string_view text);

}  // namespace vl::sdk::client
