#pragma once
// An integer that the service sends either as a JSON number or as a string of
// digits; it is always written back as a bare number. Also the strict decimal
// parsing it uses, with the number parser's own error texts.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/json/codec.hpp"

namespace vl::sdk::client {

// Strict decimal integer parsing with the number parser's own error texts,
// e.g. `strconv.ParseInt: parsing "3 0": invalid syntax`.

// Parses an optional "+" or "-" followed by one or more ASCII digits, within
// the 64-bit signed range; nothing else is accepted.
vl::Result<int64_t> parse_int64(std::string_view text);

// `text` as a double-quoted literal with escapes for quotes, backslashes,
// control characters and bytes that are not UTF-8.
std::string quote_text(std::string_view text);

// The integer, as described at the top of this file.
struct SmartInt {
  int64_t Value = 0;

  [[nodiscard]] int64_t get_int_value() const { return Value; }

  // How the record codec reads and writes it; a scalar to the query generator.
  static const vl::json::TypeDesc& json_type();

  friend bool operator==(const SmartInt&, const SmartInt&) = default;
};

// Parses the raw JSON text of a member (a number, a quoted string or null)
// into `out`. One pair of surrounding quotes is dropped, escapes are not
// interpreted. On failure `out` is unchanged.
vl::Status parse_smart_int(SmartInt& out, std::string_view raw);

}  // namespace vl::sdk::client
