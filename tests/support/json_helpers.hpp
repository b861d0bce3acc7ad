#pragma once
// JSON helpers for assertions: compare texts by content, not by layout, and
// pick members out of request bodies. Key order counts (the program writes
// members in a fixed order); white space and escape forms do not.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"

namespace vl::testing {

// The value re-written compactly (no white space, strings with only the
// escapes JSON requires), or the parser's error.
Result<std::string> compact_json(std::string_view text);

// Compact JSON text of member `key` of the top-level object.
Result<std::string> json_member(std::string_view text, std::string_view key);

// Value of the string member `key` of the top-level object.
Result<std::string> json_string_member(std::string_view text, std::string_view key);

// The string elements of the list member `key` of the top-level object
// (elements of other kinds left out; none when it is no list).
Result<std::vector<std::string>> json_string_list_member(std::string_view text, std::string_view key);

// Member names of the top-level object, in the order they appear.
Result<std::vector<std::string>> json_keys(std::string_view text);

// Success when both texts are valid JSON with the same compact form; the
// failure message shows both compact forms (or the parse error).
::testing::AssertionResult json_equal(std::string_view actual, std::string_view expected);

}  // namespace vl::testing
