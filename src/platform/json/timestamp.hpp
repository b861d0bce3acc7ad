#pragma once
// A date and time with the UTC offset it was written with, read from and
// written as RFC 3339 text. The zero value is 0001-01-01T00:00:00Z.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/error.hpp"

namespace vl::json {

class Timestamp {
 public:
  Timestamp() = default;

  // Reads "YYYY-MM-DDTHH:MM:SS[.fraction]" followed by "Z" or "+HH:MM" /
  // "-HH:MM"; at most nine fractional digits; every field range-checked.
  static Result<Timestamp> parse(std::string_view text);
  // The instant `seconds`+`nanos` after 1970-01-01T00:00:00Z, in UTC.
  static Timestamp from_unix(int64_t seconds, int32_t nanos = 0);
  // The same instant shown at a fixed offset east of UTC.
  static Timestamp from_unix_at(int64_t seconds, int32_t nanos, int32_t offset_seconds);
  static Timestamp now_utc();
  // The current time in the local time zone.
  static Timestamp now_local();

  // The same instant in the local time zone (its offset at that instant).
  [[nodiscard]] Timestamp to_local() const;
  [[nodiscard]] Timestamp to_utc() const;
  [[nodiscard]] Timestamp add_seconds(int64_t seconds) const;

  [[nodiscard]] int64_t unix_seconds() const { return seconds_; }
  [[nodiscard]] int32_t nanos() const { return nanos_; }
  [[nodiscard]] int32_t offset_seconds() const { return offset_; }
  // Written with "Z" (UTC) rather than a numeric offset.
  [[nodiscard]] bool is_utc() const { return utc_; }
  [[nodiscard]] bool is_zero() const { return seconds_ == kZeroSeconds && nanos_ == 0; }

  // RFC 3339 in its own offset ("Z" when 0), fractional digits trimmed of
  // trailing zeros and left out when zero: 2021-06-01T10:00:00.5+02:00.
  [[nodiscard]] std::string format() const;
  // format()'s text written into `room` without allocating, for years
  // 0 to 9999 and offsets under 100 hours (all that parse() reads); an
  // empty view for others, which format() writes.
  static constexpr size_t kFormatRoom = 40;
  [[nodiscard]] std::string_view format_to(std::array<char, kFormatRoom>& room) const;
  // RFC 3339 to the second: 2021-06-01T10:00:00+02:00.
  [[nodiscard]] std::string format_seconds() const;
  // Date, time, offset and zone name, as in "2019-07-23 16:03:33 +0000 UTC";
  // the zone name is "UTC" for a time written with Z, the local zone's
  // abbreviation when the local zone has this offset at this instant, else
  // the offset again.
  [[nodiscard]] std::string format_display() const;

  // Instants compare regardless of the offset they are shown in.
  friend bool operator==(const Timestamp& a, const Timestamp& b) {
    return a.seconds_ == b.seconds_ && a.nanos_ == b.nanos_;
  }
  friend std::strong_ordering operator<=>(const Timestamp& a, const Timestamp& b) {
    if (auto c = a.seconds_ <=> b.seconds_; c != 0) return c;
    return a.nanos_ <=> b.nanos_;
  }

 private:
  [[nodiscard]] std::string rfc3339(bool with_fraction) const;

  static constexpr int64_t kZeroSeconds = -62135596800;  // 0001-01-01T00:00:00Z

  int64_t seconds_ = kZeroSeconds;  // since 1970-01-01T00:00:00Z
  int32_t nanos_ = 0;
  int32_t offset_ = 0;  // east of UTC
  bool utc_ = true;
};

}  // namespace vl::json
