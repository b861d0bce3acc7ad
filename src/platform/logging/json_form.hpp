#pragma once
// The JSON entry form: one object with sorted keys, indented by two spaces.

#include <string>

#include "platform/logging/entry.hpp"

namespace vl::logging {

// The entry as an indented JSON object followed by a newline.
std::string format_json_entry(const Entry& entry);

}  // namespace vl::logging
