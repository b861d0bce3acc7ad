/*
 * Builds the plain-text line of a log entry: time and level first, then the message if there is
 * one, then the renamed fields. Field values become text through value_text, and append_pair has
 * whatever holds a character outside the bare set quoted.
 */
#include "platform/logging/text_form.hpp"

#include <algorithm>

#include "platform/json/writer.hpp"
#include "platform/text/quote.hpp"

namespace vl::logging {
namespace {

bool is_bare_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kExtra = "-._/@^+";
  // Space, '=' and the double quote are not in the set, so a value holding one is quoted and
  // cannot pass for another pair.
  return kExtra.find(c) != std::string_view::npos;
}

void append_pair(std::string& out, std::string_view key, std::string_view value) {
  if (!out.empty()) out += ' ';
  out += key;
  out += '=';
  out += format_text_value(value);
}

// Texts stand for themselves; every other value for its compact JSON text.
std::string value_text(const vl::json::Value& value) {
  if (value.is_string()) return std::string(value.as_string());
  // An array such as [1,2] ends up quoted, as brackets and commas are not bare characters.
  return vl::json::encode(value);
}

}  // namespace

std::string format_text_value(std::string_view value) {
  if (std::all_of(value.begin(), value.end(), is_bare_char)) return std::string(value);
  return vl::text::quote(value);
}

std::string format_text_entry(const Entry& entry) {
  std::string out;
  append_pair(out, "time", entry.time);
  append_pair(out, "level", level_name(entry.level));
  if (!entry.msg.empty()) append_pair(out, "msg", entry.msg);
  if (entry.fields != nullptr) {
    for (const auto& [key, value] : rename_clashing_fields(*entry.fields)) {
      append_pair(out, key, value_text(value));
    }
  }
  out += '\n';
  return out;
}

}  // namespace vl::logging
