#pragma once
// A log entry: its level, its time (the local time, written in RFC 3339
// form to the second) and its fields, and the two forms it is written in:
// one line of key=value pairs, or an indented JSON object.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"
#include "platform/logging/level.hpp"

namespace vl::logging {

// The time of a log entry: an instant with the UTC offset of the local time
// zone at that instant, written in RFC 3339 form to the second.
struct LocalTime {
  std::chrono::sys_seconds instant;
  std::chrono::seconds utc_offset{0};
};

// Where the logger takes an entry's time from; tests fix it.
using Clock = std::function<LocalTime()>;

// The current time in the process's local time zone.
LocalTime local_now();

// "2006-01-02T15:04:05+07:00", or with "Z" when the offset is zero. Seconds of
// an offset are dropped, as RFC 3339 has no place for them.
std::string format_rf_c3339(const LocalTime& time);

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

// The plain-text entry form: one line of key=value pairs.

// "time=… level=… msg=… key=value…" and a newline; msg is left out when empty,
// the fields follow in sorted order of their keys.
std::string format_text_entry(const Entry& entry);

// A value as the plain-text form writes it: bare when made only of letters,
// digits and - . _ / @ ^ +, otherwise double-quoted with escapes.
std::string format_text_value(std::string_view value);

// The JSON entry form: one object with sorted keys, indented by two spaces.

// The entry as an indented JSON object followed by a newline.
std::string format_json_entry(const Entry& entry);

}  // namespace vl::logging
