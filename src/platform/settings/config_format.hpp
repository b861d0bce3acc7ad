#pragma once
// The file formats that settings can be written in, chosen by the file
// name's extension, and the serialisation into each.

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

}  // namespace vl::settings
