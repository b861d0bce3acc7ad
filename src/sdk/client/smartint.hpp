#pragma once
// An integer that the service sends either as a JSON number or as a string of
// digits; it is always written back as a bare number.

#include <cstdint>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/json/record.hpp"

namespace vl::sdk::client {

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
