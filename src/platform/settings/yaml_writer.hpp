#pragma once
// The YAML form of the settings: a block mapping, keys sorted, one
// "key: value" line per scalar, nested mappings indented by two spaces and
// lists as "- item" lines. A text is written plain unless a YAML reader
// would read it differently (an empty text is ""), else double-quoted.

#include <string>

#include "platform/settings/tree.hpp"

namespace vl::settings {

// The YAML document; every text reads back unchanged through
// parse_config_yaml. Scalars that were plain in the file stay plain, so a
// hand-written number stays a number.
std::string to_yaml(const Mapping& settings);

// The scalar as written in YAML: plain when safe, else double-quoted.
std::string yaml_scalar(const Node& scalar);

}  // namespace vl::settings
