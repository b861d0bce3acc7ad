/*
 * Serialises a settings tree to indented JSON by appending to one string. to_json wraps the
 * settings in a mapping node, so write_json can treat the root like a nested value and recurse
 * from there. Keys go through json_string and leaves through json_scalar.
 */
#include "platform/settings/json_writer.hpp"

#include <fmt/format.h>

#include "platform/settings/scalar_type.hpp"
#include "platform/text/utf8.hpp"

namespace vl::settings {

namespace {

std::string json_string(std::string_view t) {
  std::string out = "\"";
  for (std::size_t i = 0; i < t.size();) {
    const text::CodePoint cp = text::decode_utf8(t, i);
    // An invalid sequence is replaced by U+FFFD instead of being copied.
    const char32_t c = cp.valid ? cp.value : 0xFFFD;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x2028 || c == 0x2029) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          text::append_utf8(out, c);
        }
    }
    i += cp.length;
  }
  out += '"';
  return out;
}

// A Text scalar is always quoted; a plain one is typed first, so 0x1F comes out as 31.
std::string json_scalar(const Node& n) { return typed_scalar_text(n.text, n.style == Node::Style::Text, &json_string); }

// The value starts where the line already stands and ends without a newline, which lets the parent
// add the comma. Only later lines are padded: inner for children, outer for the closing bracket.
void write_json(std::string& out, const Node& n, int indent) {
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  const std::string outer(static_cast<std::size_t>(indent), ' ');
  if (n.kind == Node::Kind::Null) {
    out += "null";
  } else if (n.kind == Node::Kind::Scalar) {
    out += json_scalar(n);
  } else if (n.kind == Node::Kind::Mapping) {
    if (n.entries.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
      out += inner + json_string(n.entries[i].key) + ": ";
      write_json(out, n.entries[i].value, indent + 2);
      // JSON allows no comma after the last member, hence the look at the next index.
      out += i + 1 < n.entries.size() ? ",\n" : "\n";
    }
    out += outer + "}";
  } else {
    if (n.items.empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < n.items.size(); ++i) {
      out += inner;
      write_json(out, n.items[i], indent + 2);
      out += i + 1 < n.items.size() ? ",\n" : "\n";
    }
    out += outer + "]";
  }
}

}  // namespace

std::string to_json(const Mapping& settings) {
  std::string out;
  write_json(out, Node::mapping(settings), 0);
  return out;
}

}  // namespace vl::settings
