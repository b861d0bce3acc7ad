/*
 * Moves fields whose keys collide with an entry's own members to prefixed keys, working on a copy
 * so the caller's map is left alone.
 */
#include "platform/logging/entry.hpp"

#include <array>

namespace vl::logging {

Fields rename_clashing_fields(const Fields& fields) {
  static constexpr std::array<std::string_view, 3> kReserved{"time", "msg", "level"};
  Fields out = fields;
  for (std::string_view key : kReserved) {
    auto it = out.find(std::string(key));
    if (it == out.end()) continue;
    vl::json::Value value = std::move(it->second);
    out.erase(it);
    // Replaces a field that already has the prefixed key.
    out.insert_or_assign("fields." + std::string(key), std::move(value));
  }
  return out;
}

}  // namespace vl::logging
