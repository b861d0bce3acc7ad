#pragma once
// The JSON form of the settings: one object, indented by two spaces, keys
// sorted, no final newline. Texts are strings; scalars that were plain in
// the file and denote null, a boolean or a finite number are written as such.

#include <string>

#include "platform/settings/tree.hpp"

namespace vl::settings {

// "<", ">" and "&" are written as \u003c, \u003e, \u0026, like every JSON
// text of the program; U+2028 and U+2029 are escaped too.
std::string to_json(const Mapping& settings);

}  // namespace vl::settings
