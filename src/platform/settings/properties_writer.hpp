#pragma once
// The properties form of the settings: one "key = value" line per scalar,
// keys sorted. Nested mappings are flattened into dotted keys
// ("extra.a = 1"), list items get indexed keys ("hosts[0] = a"); null values
// and empty collections are written with an empty value. Escapes follow the
// classic properties format: "\ " for a leading space, \t \n \r \f, a
// backslash before = : # ! (and spaces in keys), \uXXXX for every character
// outside printable ASCII (UTF-16 pairs above U+FFFF).

#include <string>

#include "platform/settings/tree.hpp"

namespace vl::settings {

std::string to_properties(const Mapping& settings);

}  // namespace vl::settings
