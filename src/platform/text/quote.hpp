#pragma once
// Quoting of texts for messages: double quotes with backslash escapes, and
// back quotes for word lists shown to the user.

#include <string>
#include <string_view>
#include <vector>

namespace vl::text {

// `s` in double quotes; quotes, backslashes, control and other unprintable
// characters escaped (\n, \t, \x01, \u00a0, …); invalid UTF-8 bytes as \xNN.
std::string quote(std::string_view s);

// The byte `c` in single quotes, escaped like `quote` does ('x', '\n').
std::string quote_char(unsigned char c);

// True when `s` can stand between back quotes unchanged: valid UTF-8 without
// back quotes, byte-order marks or control characters other than tab.
bool can_backquote(std::string_view s);

// The words as a bracketed list separated by spaces, each in back quotes when
// possible and double-quoted otherwise: [`a` `b`].
std::string backquote_list(const std::vector<std::string>& words);

}  // namespace vl::text
