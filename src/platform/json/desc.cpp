#include "platform/json/desc.hpp"

#include "platform/json/writer.hpp"
#include "platform/text/fold.hpp"

namespace vl::json {

RecordDesc::RecordDesc(std::string_view record_name, std::vector<FieldDesc> members)
    : name(record_name), fields(std::move(members)) {
  for (uint32_t i = 0; i < fields.size(); ++i) {
    if (fields[i].in_json()) readable_.push_back(i);
    fields[i].quoted_key.clear();
    append_quoted(fields[i].quoted_key, fields[i].key);
  }
}

int RecordDesc::search(std::string_view key, size_t& hint) const {
  const size_t n = readable_.size();
  for (size_t s = 0; s < n; ++s) {
    if (text::equal_short(fields[readable_[s]].key, key)) {
      hint = s + 1;
      return static_cast<int>(readable_[s]);
    }
  }
  for (size_t s = 0; s < n; ++s) {
    if (text::equal_fold_ascii(fields[readable_[s]].key, key)) {
      hint = s + 1;
      return static_cast<int>(readable_[s]);
    }
  }
  return -1;
}

std::string type_name(const TypeDesc& t) {
  switch (t.kind) {
    case TypeKind::Optional:
      return type_name(*t.elem);
    case TypeKind::List:
      return "[]" + type_name(*t.elem);
    case TypeKind::Map:
      return "map[string]" + type_name(*t.elem);
    case TypeKind::Record:
      return t.record().name;
    default:
      return std::string(t.name);
  }
}

}  // namespace vl::json
