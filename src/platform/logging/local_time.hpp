#pragma once
// The time of a log entry: an instant with the UTC offset of the local time
// zone at that instant, written in RFC 3339 form to the second.

#include <chrono>
#include <functional>
#include <string>

namespace vl::logging {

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

}  // namespace vl::logging
