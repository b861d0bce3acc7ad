#pragma once
// The plain-text entry form: one line of key=value pairs.

#include <string>
#include <string_view>

#include "platform/logging/entry.hpp"

namespace vl::logging {

// "time=… level=… msg=… key=value…" and a newline; msg is left out when empty,
// the fields follow in sorted order of their keys.
std::string format_text_entry(const Entry& entry);

// A value as the plain-text form writes it: bare when made only of letters,
// digits and - . _ / @ ^ +, otherwise double-quoted with escapes.
std::string format_text_value(std::string_view value);

}  // namespace vl::logging
