#pragma once
// One comma-separated record, as list flags take and show their items.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"

namespace vl::cmdline {

// Splits one record at commas; an item in double quotes may hold commas,
// line breaks and doubled quotes. Items are not trimmed. The record ends at
// the first line break outside quotes.
Result<std::vector<std::string>> read_csv_record(std::string_view text);

// Joins items with commas, quoting those that hold a comma, a quote or a line
// break, or start with white space.
std::string write_csv_record(const std::vector<std::string>& items);

}  // namespace vl::cmdline
