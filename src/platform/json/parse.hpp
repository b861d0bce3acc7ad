#pragma once
// A strict JSON reader (RFC 8259) for input files: every number keeps its
// exact text, each byte of invalid UTF-8 in a string reads as U+FFFD (as
// answers are read), of duplicate object members the
// last wins, nesting is limited to 10000 levels and the reader uses no
// recursion, so no input can exhaust the stack. Error texts follow the
// usual decoder wording ("unexpected end of JSON input", "invalid character
// 'x' looking for beginning of value").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/json/value.hpp"

namespace vl::json {

inline constexpr size_t kMaxNestingDepth = 10000;

// Parses `text` as one JSON value; only white space may follow it. A fault
// in the text is a SyntaxError.
Result<Value> parse(std::string_view text);

// The error of reading `text` with the place of its fault appended, for
// texts a person edits: "invalid character 'x' after array element at line
// 12, column 5" (see text::position_of for the counting). An error without
// an offset comes back as it is.
Error with_position(const Error& err, std::string_view text);

// A part of the text that fast readers refuse, and how to make it readable.
struct Rewrite {
  enum class Kind {
    IntegerAsFraction,  // an integer beyond the 64-bit range: append ".0"
    NumberAsString,     // a number beyond the double range: quote it
    LoneSurrogate,      // a \u escape of an unpaired surrogate: make it \ufffd
    InvalidByte,        // a byte of invalid UTF-8 in a string: make it \ufffd
  };
  size_t start = 0;
  size_t end = 0;
  Kind kind = Kind::IntegerAsFraction;
};

// What checking the first JSON value of a text found.
struct FirstValue {
  size_t end = 0;                 // offset just past the value
  std::vector<Rewrite> rewrites;  // in text order
};

// Checks the first JSON value of `text` (white space may precede it) with
// the same rules as parse(), without building it, and lists what a fast
// reader needs rewritten (each byte of invalid UTF-8 inside a string among
// them); what follows the value is not looked at.
Result<FirstValue> check_first_value(std::string_view text);

}  // namespace vl::json
