#pragma once
// The values of a settings file as a tree. Scalars keep whether they were
// written plain (unquoted, untagged), so a number or a boolean that a user
// added by hand is written back as a number or a boolean.

#include <string>
#include <string_view>
#include <vector>

namespace vl::settings {

struct Entry;

// A mapping: entries sorted by key (byte order), keys unique and lower case.
using Mapping = std::vector<Entry>;

struct Node {
  enum class Kind { Null, Scalar, Sequence, Mapping };
  // Text: a string (quoted, block or tagged in the file, or set by the
  // program). Plain: an unquoted scalar, which YAML may read as a number,
  // a boolean or null.
  enum class Style { Text, Plain };

  Kind kind = Kind::Null;
  Style style = Style::Text;
  std::string text;            // Scalar
  std::vector<Node> items;     // Sequence
  std::vector<Entry> entries;  // Mapping (see Mapping)

  static Node null_value();
  static Node text_value(std::string text);
  static Node plain_value(std::string text);
  static Node sequence(std::vector<Node> items);
  static Node mapping(Mapping entries);
};

struct Entry {
  std::string key;
  Node value;
};

// The entry of `key` in a sorted mapping, or nullptr.
const Node* find_entry(const Mapping& mapping, std::string_view key);

// Inserts the entry or replaces the value of an existing key; keeps the order.
void put_entry(Mapping& mapping, std::string key, Node value);

}  // namespace vl::settings
