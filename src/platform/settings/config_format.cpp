/*
 * Chooses a settings format from a file name and turns a settings mapping into text in a given
 * format. The two steps are independent: format_for_path looks only at the name, and serialize
 * takes whatever format it is handed. Serializing checks all keys and texts for valid UTF-8 before
 * a writer is called, so bad text fails the same way in every format.
 */
#include "platform/settings/config_format.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "platform/settings/hcl_writer.hpp"
#include "platform/settings/json_writer.hpp"
#include "platform/settings/properties_writer.hpp"
#include "platform/settings/toml_writer.hpp"
#include "platform/settings/yaml_writer.hpp"
#include "platform/text/quote.hpp"
#include "platform/text/utf8.hpp"

namespace vl::settings {

namespace {

constexpr std::array<std::pair<std::string_view, ConfigFormat>, 8> kExtensions = {{
    {"json", ConfigFormat::Json},
    {"toml", ConfigFormat::Toml},
    {"yaml", ConfigFormat::Yaml},
    {"yml", ConfigFormat::Yaml},
    {"properties", ConfigFormat::Properties},
    {"props", ConfigFormat::Properties},
    {"prop", ConfigFormat::Properties},
    {"hcl", ConfigFormat::Hcl},
}};

bool valid_utf8_tree(const Node& n) {
  if (!text::is_valid_utf8(n.text)) return false;
  for (const Node& item : n.items) {
    if (!valid_utf8_tree(item)) return false;
  }
  for (const Entry& e : n.entries) {
    if (!text::is_valid_utf8(e.key) || !valid_utf8_tree(e.value)) return false;
  }
  return true;
}

// The error names the top-level setting even when the bad text lies deeper inside it.
Status check_utf8(const Mapping& settings) {
  for (const Entry& e : settings) {
    if (!text::is_valid_utf8(e.key) || !valid_utf8_tree(e.value)) {
      return fail(fmt::format("the setting {} holds text that is not valid UTF-8", text::quote(e.key)));
    }
  }
  return {};
}

}  // namespace

Result<ConfigFormat> format_for_path(std::string_view path) {
  // The directory is cut off first so that a dot in it does not count: "conf.d/settings" has no
  // extension. ".yaml" gives "yaml", and "a.json." is refused for its empty ending.
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) {
    return fail(fmt::format("Filename: {} requires valid extension.", path));
  }
  const std::string_view ext = name.substr(dot + 1);
  for (const auto& [known, format] : kExtensions) {
    // The match is case-sensitive, so "JSON" is unsupported.
    if (ext == known) return format;
  }
  return fail(fmt::format("Unsupported Config Type {}", text::quote(ext)));
}

Result<std::string> serialize(ConfigFormat format, const Mapping& settings) {
  VL_TRY(check_utf8(settings));
  switch (format) {
    case ConfigFormat::Yaml:
      return to_yaml(settings);
    case ConfigFormat::Json:
      return to_json(settings);
    case ConfigFormat::Toml:
      return to_toml(settings);
    case ConfigFormat::Hcl:
      return to_hcl(settings);
    case ConfigFormat::Properties:
      return to_properties(settings);
  }
  // Reached only when `format` holds a value outside the cases above.
  return fail("unknown format");
}

}  // namespace vl::settings
