#include "platform/logging/json_form.hpp"

#include <fmt/format.h>

#include "platform/json/writer.hpp"

namespace vl::logging {
namespace {

// JSON leaves DEL and the C1 controls (U+0080 to U+009F) as they are; in an
// entry on a terminal they could act as control sequences, so they are
// written as \u escapes too. They can only stand inside strings.
void escape_remaining_controls(std::string& text) {
  auto needs = [&](size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    return c == 0x7F || (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0);
  };
  size_t i = 0;
  while (i < text.size() && !needs(i)) ++i;
  if (i == text.size()) return;
  std::string out = text.substr(0, i);
  for (; i < text.size(); ++i) {
    if (!needs(i)) {
      out += text[i];
      continue;
    }
    const unsigned code = text[i] == 0x7F ? 0x7F : static_cast<unsigned char>(text[++i]);
    out += fmt::format("\\u{:04x}", code);
  }
  text = std::move(out);
}

}  // namespace

std::string format_json_entry(const Entry& entry) {
  vl::json::Value::Object members;
  if (entry.fields != nullptr) {
    for (auto& [key, value] : rename_clashing_fields(*entry.fields)) {
      members.emplace(key, std::move(value));
    }
  }
  members.insert_or_assign("time", vl::json::Value::string(entry.time));
  members.insert_or_assign("msg", vl::json::Value::string(std::string(entry.msg)));
  members.insert_or_assign("level", vl::json::Value::string(level_name(entry.level)));
  std::string out = vl::json::encode_indented(vl::json::Value::make_object(std::move(members)), 2);
  escape_remaining_controls(out);
  out += '\n';
  return out;
}

}  // namespace vl::logging
