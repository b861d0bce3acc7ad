#pragma once
// A log entry as the entry forms see it.

#include <map>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"
#include "platform/logging/level.hpp"

namespace vl::logging {

// Extra data of an entry: any value the JSON writer can encode.
using Fields = std::map<std::string, vl::json::Value>;

struct Entry {
  Level level = Level::Info;
  std::string_view msg;
  std::string time;  // RFC 3339, already formatted
  const Fields* fields = nullptr;
};

// The entry's fields with "time", "msg" and "level" renamed to "fields.time",
// "fields.msg" and "fields.level", so they cannot clash with the members
// every entry carries.
Fields rename_clashing_fields(const Fields& fields);

}  // namespace vl::logging
