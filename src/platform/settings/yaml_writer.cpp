#include "platform/settings/yaml_writer.hpp"

#include <fmt/format.h>

#include "platform/settings/scalar_type.hpp"
#include "platform/text/utf8.hpp"

namespace vl::settings {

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

}  // namespace vl::settings
