/*
 * Converts the settings tree to a toml++ table and prints it. make_table and make_array recurse by
 * way of with_value, which picks the C++ type of a leaf and passes it to the caller's insertion
 * callback. Numbers go in as typed values, so toml++ decides their spelling.
 */
#include "platform/settings/toml_writer.hpp"

#include <exception>
#include <sstream>

#include <toml++/toml.h>

#include "platform/settings/scalar_type.hpp"

namespace vl::settings {

namespace {

toml::table make_table(const Mapping& entries);
toml::array make_array(const std::vector<Node>& items);

// Calls `add` with the TOML value of a non-null node.
template <class Add>
void with_value(const Node& n, Add&& add) {
  switch (n.kind) {
    case Node::Kind::Null:
      // TOML has no null, so the callback is not run and the entry vanishes; in a list, later
      // items move up and [1, null, 2] becomes [1, 2].
      return;
    case Node::Kind::Mapping:
      add(make_table(n.entries));
      return;
    case Node::Kind::Sequence:
      add(make_array(n.items));
      return;
    case Node::Kind::Scalar:
      break;
  }
  if (n.style == Node::Style::Text) return add(n.text);
  const PlainValue v = interpret_plain(n.text);
  switch (v.type) {
    case ScalarType::Bool:
      return add(v.boolean);
    case ScalarType::Int:
      return add(v.integer);
    case ScalarType::Float:
      return add(v.real);
    case ScalarType::Null:
      return;
    case ScalarType::String:
      return add(n.text);
  }
}

toml::table make_table(const Mapping& entries) {
  toml::table table;
  for (const Entry& e : entries) {
    with_value(e.value, [&](auto&& value) { table.insert_or_assign(e.key, std::forward<decltype(value)>(value)); });
  }
  return table;
}

toml::array make_array(const std::vector<Node>& items) {
  toml::array array;
  for (const Node& item : items) {
    with_value(item, [&](auto&& value) { array.push_back(std::forward<decltype(value)>(value)); });
  }
  return array;
}

}  // namespace

Result<std::string> to_toml(const Mapping& settings) {
  try {
    std::ostringstream out;
    out << make_table(settings) << '\n';
    return out.str();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace vl::settings
