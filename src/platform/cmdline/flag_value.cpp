/*
 * Turns command-line text into flag values in place, leaving the old value untouched when the text
 * is rejected.
 */
#include "platform/cmdline/flag_value.hpp"

#include <array>

#include "platform/cmdline/csv.hpp"
#include "platform/text/quote.hpp"

namespace vl::cmdline {

FlagValue::~FlagValue() = default;

vl::Status StringValue::Set(std::string_view text) {
  value_ = std::string(text);
  return {};
}

vl::Status BoolValue::Set(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kFalse = {"0", "f", "F", "FALSE", "false", "False"};
  for (auto word : kTrue) {
    if (text == word) {
      value_ = true;
      return {};
    }
  }
  for (auto word : kFalse) {
    if (text == word) {
      value_ = false;
      return {};
    }
  }
  return vl::fail("invalid boolean value " + text::quote(text));
}

vl::Status StringSliceValue::Set(std::string_view text) {
  std::vector<std::string> items;
  // Empty text yields no items, so a first `--name=` clears the default and a later one changes
  // nothing.
  if (!text.empty()) {
    VL_TRY_ASSIGN(items, read_csv_record(text));
  }
  // With default [x], giving a,b and then c yields [a,b] and then [a,b,c]; `set_before_` turns
  // true only after a successful parse.
  if (!set_before_) {
    value_ = std::move(items);
  } else {
    value_.insert(value_.end(), items.begin(), items.end());
  }
  set_before_ = true;
  return {};
}

std::string StringSliceValue::string() const {
  std::string out = "[";
  out += write_csv_record(value_);
  out += ']';
  return out;
}

}  // namespace vl::cmdline
