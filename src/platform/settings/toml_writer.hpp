#pragma once
// The TOML form of the settings, written by toml++: "key = value" lines for
// the top level, then a [table] per nested mapping; keys sorted. Texts are
// strings; plain scalars of the file that denote a boolean or a number keep
// their type. TOML has no null: null values (and null list items) are left out.

#include <string>

#include "platform/base/error.hpp"
#include "platform/settings/tree.hpp"

namespace vl::settings {

Result<std::string> to_toml(const Mapping& settings);

}  // namespace vl::settings
