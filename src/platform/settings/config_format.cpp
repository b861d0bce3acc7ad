#include "platform/settings/config_format.hpp"

#include <array>
#include <exception>
#include <sstream>
#include <utility>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "platform/settings/scalar_type.hpp"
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

namespace {

constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters that some reader takes as a line break or a byte order mark:
// NEL, LS, PS, BOM.
bool has_special_break(std::string_view t) {
  return t.find("\xC2\x85") != std::string_view::npos || t.find("\xE2\x80\xA8") != std::string_view::npos ||
         t.find("\xE2\x80\xA9") != std::string_view::npos || t.find("\xEF\xBB\xBF") != std::string_view::npos;
}

// Can the text be written as a plain scalar and be read back as the same
// characters (its type aside)?
bool plain_safe(std::string_view t) {
  if (t.empty() || kIndicators.find(t.front()) != std::string_view::npos) return false;
  if (is_blank(t.front()) || is_blank(t.back()) || t.back() == ':') return false;
  if (t.starts_with("...")) return false;
  for (char c : t) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  for (std::string_view bad : {": ", ":\t", " #", "\t#"}) {
    if (t.find(bad) != std::string_view::npos) return false;
  }
  return !has_special_break(t);
}

void append_escaped(std::string& out, char32_t cp) {
  switch (cp) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case 0:
      out += "\\0";
      return;
    default:
      break;
  }
  if (cp < 0x20 || cp == 0x7F) {
    out += fmt::format("\\x{:02X}", static_cast<unsigned>(cp));
  } else if (cp == 0x85 || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) {
    // \N and \_ short forms are avoided: some readers decode them wrongly.
    out += fmt::format("\\u{:04X}", static_cast<unsigned>(cp));
  } else {
    text::append_utf8(out, cp);
  }
}

std::string double_quoted(std::string_view t) {
  std::string out = "\"";
  for (std::size_t i = 0; i < t.size();) {
    const text::CodePoint cp = text::decode_utf8(t, i);
    if (cp.valid) {
      append_escaped(out, cp.value);
    } else {
      out += t[i];  // the writers refuse invalid UTF-8 before this point
    }
    i += cp.length;
  }
  out += '"';
  return out;
}

std::string yaml_key(std::string_view key) {
  return plain_safe(key) && !reads_as_non_string(key) ? std::string(key) : double_quoted(key);
}

std::string pad(int indent) { return std::string(static_cast<std::size_t>(indent), ' '); }

bool is_empty_collection(const Node& n) {
  return (n.kind == Node::Kind::Mapping && n.entries.empty()) || (n.kind == Node::Kind::Sequence && n.items.empty());
}

// A value that fits on the line of its key or dash.
std::string inline_value(const Node& n) {
  if (n.kind == Node::Kind::Mapping) return "{}";
  if (n.kind == Node::Kind::Sequence) return "[]";
  if (n.kind == Node::Kind::Null) return "null";
  return yaml_scalar(n);
}

void write_block(std::string& out, const Node& n, int indent, bool inline_first);

void write_value(std::string& out, const Node& value, int indent) {
  const bool nested =
      (value.kind == Node::Kind::Mapping || value.kind == Node::Kind::Sequence) && !is_empty_collection(value);
  if (!nested) {
    out += ' ' + inline_value(value) + '\n';
    return;
  }
  out += '\n';
  write_block(out, value, indent + 2, false);
}

// Writes a non-empty mapping or list at `indent`. With inline_first the
// first line continues a "- " that is already written.
void write_block(std::string& out, const Node& n, int indent, bool inline_first) {
  bool first = true;
  auto line_start = [&]() {
    if (!(first && inline_first)) out += pad(indent);
    first = false;
  };
  if (n.kind == Node::Kind::Mapping) {
    for (const Entry& e : n.entries) {
      line_start();
      out += yaml_key(e.key) + ':';
      write_value(out, e.value, indent);
    }
    return;
  }
  for (const Node& item : n.items) {
    line_start();
    out += '-';
    if ((item.kind == Node::Kind::Mapping || item.kind == Node::Kind::Sequence) && !is_empty_collection(item)) {
      out += ' ';
      write_block(out, item, indent + 2, true);
    } else {
      out += ' ' + inline_value(item) + '\n';
    }
  }
}

}  // namespace

std::string yaml_scalar(const Node& scalar) {
  const std::string& t = scalar.text;
  const bool keeps_type = scalar.style == Node::Style::Plain || !reads_as_non_string(t);
  return plain_safe(t) && keeps_type ? t : double_quoted(t);
}

std::string to_yaml(const Mapping& settings) {
  if (settings.empty()) return "{}\n";
  std::string out;
  write_block(out, Node::mapping(settings), 0, false);
  return out;
}

namespace {

std::string json_string(std::string_view t) {
  std::string out = "\"";
  for (std::size_t i = 0; i < t.size();) {
    const text::CodePoint cp = text::decode_utf8(t, i);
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

std::string json_scalar(const Node& n) { return typed_scalar_text(n.text, n.style == Node::Style::Text, &json_string); }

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

namespace {

toml::table make_table(const Mapping& entries);
toml::array make_array(const std::vector<Node>& items);

// Calls `add` with the TOML value of a non-null node.
template <class Add>
void with_value(const Node& n, Add&& add) {
  switch (n.kind) {
    case Node::Kind::Null:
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

namespace {

bool is_identifier(std::string_view key) {
  if (key.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(key.front())) return false;
  for (char c : key) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

std::string hcl_string(std::string_view t) {
  std::string out = "\"";
  for (std::size_t i = 0; i < t.size();) {
    const text::CodePoint cp = text::decode_utf8(t, i);
    const char32_t c = cp.valid ? cp.value : 0xFFFD;
    const bool starts_template = (c == '$' || c == '%') && i + 1 < t.size() && t[i + 1] == '{';
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFEFF) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
    } else {
      if (starts_template) out += static_cast<char>(c);
      text::append_utf8(out, c);
    }
    i += cp.length;
  }
  return out + '"';
}

std::string hcl_key(std::string_view key) { return is_identifier(key) ? std::string(key) : hcl_string(key); }

std::string hcl_scalar(const Node& n) { return typed_scalar_text(n.text, n.style == Node::Style::Text, &hcl_string); }

std::string hcl_inline_value(const Node& n);

std::string hcl_inline_items(const Node& n) {
  std::string out;
  if (n.kind == Node::Kind::Mapping) {
    for (const Entry& e : n.entries)
      out += (out.empty() ? "" : ", ") + hcl_key(e.key) + " = " + hcl_inline_value(e.value);
    return out.empty() ? "{}" : "{ " + out + " }";
  }
  for (const Node& item : n.items) out += (out.empty() ? "" : ", ") + hcl_inline_value(item);
  return "[" + out + "]";
}

// Lists, and mappings inside lists, are written on one line.
std::string hcl_inline_value(const Node& n) {
  if (n.kind == Node::Kind::Null) return "null";
  if (n.kind == Node::Kind::Scalar) return hcl_scalar(n);
  return hcl_inline_items(n);
}

void write_attributes(std::string& out, const Mapping& entries, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  for (const Entry& e : entries) {
    out += pad + hcl_key(e.key) + " = ";
    if (e.value.kind == Node::Kind::Mapping && !e.value.entries.empty()) {
      out += "{\n";
      write_attributes(out, e.value.entries, indent + 2);
      out += pad + "}\n";
    } else {
      out += hcl_inline_value(e.value) + '\n';
    }
  }
}

}  // namespace

std::string to_hcl(const Mapping& settings) {
  std::string out;
  write_attributes(out, settings, 0);
  return out;
}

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
