#include "platform/logging/json_form.hpp"

#include "platform/json/writer.hpp"

namespace vl::logging {

std::string FormatJSONEntry(const Entry& entry) {
  vl::json::Value::Object members;
  if (entry.fields != nullptr) {
    for (auto& [key, value] : RenameClashingFields(*entry.fields)) {
      members.emplace(key, std::move(value));
    }
  }
  members.insert_or_assign("time", vl::json::Value::String(entry.time));
  members.insert_or_assign("msg", vl::json::Value::String(std::string(entry.msg)));
  members.insert_or_assign("level", vl::json::Value::String(LevelName(entry.level)));
  std::string out = vl::json::encode_indented(vl::json::Value::MakeObject(std::move(members)), 2);
  out += '\n';
  return out;
}

}  // namespace vl::logging
