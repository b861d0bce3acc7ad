#pragma once
// The file formats that settings can be written in, chosen by the file
// name's extension, and the serialisation into each: YAML, JSON, TOML, HCL
// and properties.

#include <string>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/settings/tree.hpp"

namespace vl::settings {

enum class ConfigFormat { Yaml, Json, Toml, Hcl, Properties };

// The format named by the extension of `path` (the text after the last "."
// of its last element; case matters). Errors:
// "Filename: <path> requires valid extension." and
// `Unsupported Config Type "<ext>"`.
Result<ConfigFormat> format_for_path(std::string_view path);

// The settings in the given format. Texts that are not valid UTF-8 are
// refused (no format could carry them faithfully); the error names the key.
Result<std::string> serialize(ConfigFormat format, const Mapping& settings);

// The YAML form of the settings: a block mapping, keys sorted, one
// "key: value" line per scalar, nested mappings indented by two spaces and
// lists as "- item" lines. A text is written plain unless a YAML reader
// would read it differently (an empty text is ""), else double-quoted.

// The YAML document; every text reads back unchanged through
// parse_config_yaml. Scalars that were plain in the file stay plain, so a
// hand-written number stays a number.
std::string to_yaml(const Mapping& settings);

// The scalar as written in YAML: plain when safe, else double-quoted.
std::string yaml_scalar(const Node& scalar);

// The JSON form of the settings: one object, indented by two spaces, keys
// sorted, no final newline. Texts are strings; scalars that were plain in
// the file and denote null, a boolean or a finite number are written as such.

// "<", ">" and "&" are written as \u003c, \u003e, \u0026, like every JSON
// text of the program; U+2028 and U+2029 are escaped too.
std::string to_json(const Mapping& settings);

// The TOML form of the settings, written by toml++: "key = value" lines for
// the top level, then a [table] per nested mapping; keys sorted. Texts are
// strings; plain scalars of the file that denote a boolean or a number keep
// their type. TOML has no null: null values (and null list items) are left out.
Result<std::string> to_toml(const Mapping& settings);

// The HCL form of the settings, one attribute per key, keys sorted:
//
//   api-host = "https://example.net/"
//   extra = {
//     a = 1
//   }
//   list = ["a", 2, { b = true }]
//
// Keys that are identifiers are bare, others quoted. Texts are strings
// ("${" and "%{" doubled so they are not templates); plain scalars of the
// file that denote null, a boolean or a finite number keep their type.
std::string to_hcl(const Mapping& settings);

// The properties form of the settings: one "key = value" line per scalar,
// keys sorted. Nested mappings are flattened into dotted keys
// ("extra.a = 1"), list items get indexed keys ("hosts[0] = a"); null values
// and empty collections are written with an empty value. Escapes follow the
// classic properties format: "\ " for a leading space, \t \n \r \f, a
// backslash before = : # ! (and spaces in keys), \uXXXX for every character
// outside printable ASCII (UTF-16 pairs above U+FFFF).
std::string to_properties(const Mapping& settings);

}  // namespace vl::settings
