#pragma once
// Parses the text of a settings file: a YAML mapping (or an empty document)
// whose keys are matched without regard to case. Every scalar is kept as
// text; a null value is kept as null (the store treats it as absent).

#include <cstddef>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/settings/tree.hpp"

namespace vl::settings {

// Mappings and lists nested deeper than this are refused: no settings file
// needs them, and the conversion recurses.
inline constexpr int kMaxNesting = 100;

// Parses `text`. Keys are lower-cased at every level; of keys that then
// coincide, the last in the file wins. A document that is a scalar or a list,
// a key that is not a scalar, nesting beyond kMaxNesting and aliases that
// expand the document far beyond its size are errors. Every error reads
// "While parsing config: <reason>".
Result<Mapping> parse_config_yaml(std::string_view text);

// The settings of a file, and whether writing them back keeps what it holds.
struct ConfigText {
  Mapping settings;
  // Why writing `settings` back would lose part of the file; empty when only
  // layout, comments and alias names would be lost. Lost are: documents
  // after the first (the settings are its keys), an earlier key that a later
  // one of the same name in another case replaces, and tags other than the
  // standard ones for a text, a mapping, a list or null.
  std::string not_kept;
};

// As parse_config_yaml, and says what of `text` the settings do not keep.
// Text after the first document that does not parse is noted, not an error.
Result<ConfigText> read_config_yaml(std::string_view text);

}  // namespace vl::settings
