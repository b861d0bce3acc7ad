/*
 * Renders a settings tree as HCL by recursive descent. write_attributes puts each entry on its own
 * line and opens an indented block for a non-empty mapping; other values go to inline_value, which
 * never returns to the block form, so whatever sits inside a list stays on one line. Both routes
 * use hcl_key for names and hcl_scalar for leaves. Entries keep the order of the tree, as nothing
 * here sorts.
 */
#include "platform/settings/hcl_writer.hpp"

#include <fmt/format.h>

#include "platform/settings/scalar_type.hpp"
#include "platform/text/utf8.hpp"

namespace vl::settings {

namespace {

// ASCII only: api-host stays bare, while 2nd, a.b and an empty key are quoted by hcl_key.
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
    // Looks one byte ahead for the brace. The extra sign is added just before the character
    // itself, so ${x} becomes $${x} and $5 is unchanged.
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

// Declared ahead because inline_items and inline_value call each other.
std::string inline_value(const Node& n);

std::string inline_items(const Node& n) {
  std::string out;
  if (n.kind == Node::Kind::Mapping) {
    for (const Entry& e : n.entries) out += (out.empty() ? "" : ", ") + hcl_key(e.key) + " = " + inline_value(e.value);
    return out.empty() ? "{}" : "{ " + out + " }";
  }
  for (const Node& item : n.items) out += (out.empty() ? "" : ", ") + inline_value(item);
  return "[" + out + "]";
}

// Lists, and mappings inside lists, are written on one line.
std::string inline_value(const Node& n) {
  if (n.kind == Node::Kind::Null) return "null";
  if (n.kind == Node::Kind::Scalar) return hcl_scalar(n);
  return inline_items(n);
}

void write_attributes(std::string& out, const Mapping& entries, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  for (const Entry& e : entries) {
    out += pad + hcl_key(e.key) + " = ";
    // An empty mapping takes the other branch, where inline_items writes it as {} instead of a
    // block with no lines.
    if (e.value.kind == Node::Kind::Mapping && !e.value.entries.empty()) {
      out += "{\n";
      write_attributes(out, e.value.entries, indent + 2);
      out += pad + "}\n";
    } else {
      out += inline_value(e.value) + '\n';
    }
  }
}

}  // namespace

std::string to_hcl(const Mapping& settings) {
  std::string out;
  write_attributes(out, settings, 0);
  return out;
}

}  // namespace vl::settings
