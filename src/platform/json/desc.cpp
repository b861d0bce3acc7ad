#include "platform/json/desc.hpp"

#include <algorithm>

#include "platform/json/writer.hpp"
#include "platform/text/fold.hpp"

namespace vl::json {

RecordDesc::RecordDesc(std::string_view record_name, std::vector<FieldDesc> members)
    : name(record_name), fields(std::move(members)) {
  for (uint32_t i = 0; i < fields.size(); ++i) {
    if (fields[i].in_json()) {
      readable_.push_back(i);
      const std::string& key = fields[i].key;
      lengths_by_first_[first_slot(key)] |= uint64_t{1} << std::min<size_t>(key.size(), 63);
    }
    fields[i].quoted_key.clear();
    append_quoted(fields[i].quoted_key, fields[i].key);
  }
}

// The first letter folded to lower case, in one of 64 slots; letters that
// share a slot only make the test less sharp.
size_t RecordDesc::first_slot(std::string_view key) {
  if (key.empty()) return 0;
  const auto c = static_cast<unsigned char>(key.front());
  return (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) & 63u;
}

bool RecordDesc::may_name(std::string_view key) const {
  return (lengths_by_first_[first_slot(key)] >> std::min<size_t>(key.size(), 63) & 1u) != 0;
}

// Exact keys are unique, so the exact pass may start at the hint (members
// usually come in order) and wrap round; only when no key is exactly the
// same does the first without case win.
int RecordDesc::search(std::string_view key, size_t& hint) const {
  if (!may_name(key)) return -1;
  const size_t n = readable_.size();
  const size_t start = hint < n ? hint : 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t s = start + k < n ? start + k : start + k - n;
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
