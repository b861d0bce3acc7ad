/*
 * Flattens a settings tree into escaped lines. write_node walks down the tree, extending the raw
 * key with a dotted name or a bracketed index, and emits a line at each leaf. Keys are escaped
 * only there, so no part is escaped twice however deep it lies.
 */
#include "platform/settings/properties_writer.hpp"

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace vl::settings {

namespace {

enum class Part { Key, Value };

void append_unicode(std::string& out, char32_t c) {
  if (c < 0x10000) {
    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
    return;
  }
  const char32_t v = c - 0x10000;
  out += fmt::format("\\u{:04x}\\u{:04x}", static_cast<unsigned>(0xD800 + (v >> 10)),
                     static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
}

std::string escape(std::string_view t, Part part) {
  std::string out;
  for (std::size_t i = 0; i < t.size();) {
    const text::CodePoint cp = text::decode_utf8(t, i);
    const char32_t c = cp.valid ? cp.value : 0xFFFD;
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\\':
      case '=':
      case ':':
      case '#':
      case '!':
        out += '\\';
        out += static_cast<char>(c);
        break;
      case ' ':
        // A bare space would end a key, and at the start of a value it would be skipped with the
        // separator; later spaces in a value are harmless.
        if (part == Part::Key || i == 0) out += '\\';
        out += ' ';
        break;
      default:
        if (c < 0x20 || c > 0x7E) {
          append_unicode(out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
    i += cp.length;
  }
  return out;
}

void write_node(std::string& out, const std::string& key, const Node& n) {
  if (n.kind == Node::Kind::Mapping && !n.entries.empty()) {
    for (const Entry& e : n.entries) write_node(out, key + "." + e.key, e.value);
  } else if (n.kind == Node::Kind::Sequence && !n.items.empty()) {
    for (std::size_t i = 0; i < n.items.size(); ++i) write_node(out, fmt::format("{}[{}]", key, i), n.items[i]);
  } else {
    out += escape(key, Part::Key) + " = " + (n.kind == Node::Kind::Scalar ? escape(n.text, Part::Value) : "") + '\n';
  }
}

}  // namespace

std::string to_properties(const Mapping& settings) {
  std::string out;
  for (const Entry& e : settings) write_node(out, e.key, e.value);
  return out;
}

}  // namespace vl::settings
