/*
 * Builds the nodes of the settings tree and keeps its mappings sorted. The factories fill only the
 * fields that belong to the node's kind, so the rest stay empty. Lookup and insertion share one
 * binary search, which is right only while the entries are in byte order.
 */
#include "platform/settings/tree.hpp"

#include <algorithm>
#include <utility>

namespace vl::settings {

Node Node::null_value() { return Node{}; }

Node Node::text_value(std::string text) {
  Node node;
  node.kind = Kind::Scalar;
  node.text = std::move(text);
  return node;
}

Node Node::plain_value(std::string text) {
  Node node = text_value(std::move(text));
  node.style = Style::Plain;
  return node;
}

Node Node::sequence(std::vector<Node> items) {
  Node node;
  node.kind = Kind::Sequence;
  node.items = std::move(items);
  return node;
}

Node Node::mapping(Mapping entries) {
  Node node;
  node.kind = Kind::Mapping;
  node.entries = std::move(entries);
  return node;
}

namespace {

auto lower_bound_key(const Mapping& mapping, std::string_view key) {
  return std::lower_bound(mapping.begin(), mapping.end(), key,
                          [](const Entry& e, std::string_view k) { return std::string_view(e.key) < k; });
}

}  // namespace

const Node* find_entry(const Mapping& mapping, std::string_view key) {
  auto it = lower_bound_key(mapping, key);
  // The search stops at the first key not below the wanted one, so equality must still be checked:
  // among a and c, b lands on c.
  return it != mapping.end() && it->key == key ? &it->value : nullptr;
}

void put_entry(Mapping& mapping, std::string key, Node value) {
  // The search yields a const iterator; its offset from the start gives the mutable one needed
  // below.
  auto it = mapping.begin() + (lower_bound_key(mapping, key) - mapping.cbegin());
  if (it != mapping.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    mapping.insert(it, Entry{std::move(key), std::move(value)});
  }
}

}  // namespace vl::settings
