#pragma once
// Input files and tokens as generic values: the whole text must be one JSON
// value (see reader.hpp for the rules), nested at most kMaxNestingDepth
// deep, with only white space after it.

#include <string_view>

#include "platform/base/error.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/value.hpp"

namespace vl::json {

// Parses `text` as one JSON value; only white space may follow it. A fault
// in the text is a SyntaxError.
Result<Value> parse(std::string_view text);

// The error of reading `text` with the place of its fault appended, for
// texts a person edits: "invalid character 'x' after array element at line
// 12, column 5" (see text::position_of for the counting). An error without
// an offset comes back as it is.
Error with_position(const Error& err, std::string_view text);

}  // namespace vl::json
