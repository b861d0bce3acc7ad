/*
 * Converts between RFC 3339 text and a point in time kept as Unix seconds, nanoseconds and a zone
 * offset. Parsing checks the punctuation and ranges, turns the local date into a day count and
 * takes the offset off; formatting adds the offset back and runs the calendar arithmetic in
 * reverse. The seconds therefore do not depend on the zone, and changing the offset changes only
 * how the same instant is shown. The factories meet in one function that normalizes the
 * nanoseconds and clears the UTC flag, so the flag has to be set after that call.
 */
#include "platform/json/timestamp.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace vl::json {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Rounds towards minus infinity, where C++ division rounds towards zero. Times before 1970 depend
// on it: -1 second over 86400 gives day -1, not day 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  y -= m <= 2;
  // The calendar repeats every 400 years, which are 146097 days. Flooring keeps the year within
  // the era in 0 to 399 for negative years too.
  const int64_t era = floor_div(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Months from March on follow a pattern of 153 days per five months, which this formula
  // reproduces: 1 March gives 0 and 1 January gives 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and
  // the day of the era 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t year;
  unsigned month, day, hour, minute, second;
};

// The inverse of days_from_civil, with the time of day split off first. Second -1 becomes day -1
// and 86399 seconds, which is 1969-12-31 23:59:59.
Civil civil_from_seconds(int64_t s) {
  int64_t days = floor_div(s, kSecondsPerDay);
  auto secs = static_cast<unsigned>(s - days * kSecondsPerDay);
  days += 719468;
  const int64_t era = floor_div(days, 146097);
  const auto doe = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would come out as year 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the year before, so they get their year back here.
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  return {y, m, d, secs / 3600, secs / 60 % 60, secs % 60};
}

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must already be known to lie in 1 to 12.
unsigned days_in_month(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Reads `n` ASCII digits at s[pos]; -1 when they are not all digits.
int64_t digits(std::string_view s, size_t pos, size_t n) {
  // A range running past the end also gives -1. Signs and blanks are not digits, so a valid result
  // is never negative.
  if (pos + n > s.size()) return -1;
  int64_t v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool char_at(std::string_view s, size_t pos, char c) { return pos < s.size() && s[pos] == c; }

// The text comes from an answer or a file: it is shown escaped, so that a
// line feed in it cannot start a line of its own in a message or a log
// entry, and cut after 64 bytes, at the start of a character.
Error parse_error(std::string_view text, std::string_view reason) {
  constexpr size_t kMaxShown = 64;
  // UTF-8 continuation bytes have 10 as their top two bits; a cut before one would split a
  // character.
  auto inside_character = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  size_t cut = std::min(text.size(), kMaxShown);
  // A character is at most four bytes long.
  for (int back = 0; back < 3 && cut < text.size() && inside_character(cut); ++back) --cut;
  std::string shown = text::printable_text(text.substr(0, cut));
  if (cut < text.size()) shown += "...";
  return make_error(fmt::format("parsing time \"{}\": {}", shown, reason));
}

constexpr std::string_view kBadForm = "not an RFC 3339 date-time (YYYY-MM-DDTHH:MM:SS[.fraction] and Z or ±HH:MM)";

// Signed, so that the -1 from a failed digits call survives until it is checked.
struct Fields {
  int64_t year, month, day, hour, minute, second;
};

// The month is checked before the day because days_in_month indexes by it. Second 60 is refused,
// so leap seconds do not parse.
Status check_ranges(const Fields& f, std::string_view text) {
  if (f.month < 1 || f.month > 12) return fail(parse_error(text, "month out of range"));
  if (f.day < 1 || f.day > days_in_month(f.year, static_cast<unsigned>(f.month))) {
    return fail(parse_error(text, "day out of range"));
  }
  if (f.hour > 23) return fail(parse_error(text, "hour out of range"));
  if (f.minute > 59) return fail(parse_error(text, "minute out of range"));
  if (f.second > 59) return fail(parse_error(text, "second out of range"));
  return {};
}

// Reads ".digits" at s[pos] into nanoseconds; advances pos.
Result<int32_t> parse_fraction(std::string_view s, size_t& pos) {
  if (!char_at(s, pos, '.')) return 0;
  size_t start = ++pos;
  int32_t nanos = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    // Checked before a tenth digit is taken in, which keeps the value at or below 999999999 and
    // within 32 bits.
    if (pos - start == 9) return fail(parse_error(s, "more than nine fractional digits"));
    nanos = nanos * 10 + (s[pos++] - '0');
  }
  if (pos == start) return fail(parse_error(s, kBadForm));
  // Scales to nanoseconds by the digits left out: ".5" reads as 5 and is multiplied by ten eight
  // times.
  for (size_t n = pos - start; n < 9; ++n) nanos *= 10;
  return nanos;
}

struct Zone {
  int32_t offset;
  bool utc;
};

// The zone must end the text exactly, so trailing characters are an error.
Result<Zone> parse_zone(std::string_view s, size_t pos) {
  if (pos + 1 == s.size() && s[pos] == 'Z') return Zone{0, true};
  // The length is compared first; only then are the reads at pos and pos + 3 within the text.
  if (pos + 6 != s.size() || (s[pos] != '+' && s[pos] != '-') || s[pos + 3] != ':') {
    return fail(parse_error(s, kBadForm));
  }
  int64_t h = digits(s, pos + 1, 2);
  int64_t m = digits(s, pos + 4, 2);
  if (h < 0 || m < 0) return fail(parse_error(s, kBadForm));
  if (h > 23 || m > 59) return fail(parse_error(s, "time zone offset out of range"));
  auto offset = static_cast<int32_t>(h * 3600 + m * 60);
  // "-05:30" gives -19800. A numeric zero offset is not marked as UTC, unlike "Z".
  return Zone{s[pos] == '-' ? -offset : offset, false};
}

struct LocalZone {
  int32_t offset;
  std::string abbreviation;
};

// The offset is the one in force at that instant, so it can differ between summer and winter. When
// the conversion fails, UTC stands in.
LocalZone local_zone_at(int64_t unix_seconds) {
  auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {0, "UTC"};
  return {static_cast<int32_t>(tm.tm_gmtoff), tm.tm_zone != nullptr ? tm.tm_zone : ""};
}

std::string offset_text(int32_t offset, bool colon) {
  char sign = offset < 0 ? '-' : '+';
  int32_t a = offset < 0 ? -offset : offset;
  // Seconds of the offset are dropped; -19800 gives "-05:30" or "-0530".
  return fmt::format("{}{:02}{}{:02}", sign, a / 3600, colon ? ":" : "", a / 60 % 60);
}

std::string fraction_text(int32_t nanos) {
  if (nanos == 0) return {};
  // Padding to nine digits keeps leading zeros: 5000000 gives ".005". Zero has returned already,
  // so the trimming stops at a nonzero digit.
  std::string f = fmt::format(".{:09}", nanos);
  while (f.back() == '0') f.pop_back();
  return f;
}

// Four-digit years and two-digit offset hours, by far the common case,
// written without the general formatter: listing pages of records writes
// several time stamps per record.
void put_digits(char*& p, unsigned value, int width) {
  // Fills from the right, padding with zeros. Digits beyond the width are lost, so callers must
  // make sure the value fits.
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  p += width;
}

// Writes the text at `p` (room for 40 bytes); returns its end.
char* rfc3339_common(char* p, const Civil& c, int32_t nanos, int32_t offset) {
  put_digits(p, static_cast<unsigned>(c.year), 4);
  *p++ = '-';
  put_digits(p, c.month, 2);
  *p++ = '-';
  put_digits(p, c.day, 2);
  *p++ = 'T';
  put_digits(p, c.hour, 2);
  *p++ = ':';
  put_digits(p, c.minute, 2);
  *p++ = ':';
  put_digits(p, c.second, 2);
  // The trimming below relies on this test: some digit is nonzero, so it cannot run back past the
  // point.
  if (nanos != 0) {
    *p++ = '.';
    put_digits(p, static_cast<unsigned>(nanos), 9);
    while (p[-1] == '0') --p;
  }
  if (offset == 0) {
    *p++ = 'Z';
  } else {
    *p++ = offset < 0 ? '-' : '+';
    auto a = static_cast<unsigned>(offset < 0 ? -offset : offset);
    put_digits(p, a / 3600, 2);
    *p++ = ':';
    put_digits(p, a / 60 % 60, 2);
  }
  return p;
}

}  // namespace

Result<Timestamp> Timestamp::parse(std::string_view s) {
  // The date and time take 19 bytes and the zone at least one more.
  if (s.size() < 20 || !char_at(s, 4, '-') || !char_at(s, 7, '-') || !char_at(s, 10, 'T') || !char_at(s, 13, ':') ||
      !char_at(s, 16, ':')) {
    return fail(parse_error(s, kBadForm));
  }
  Fields f{digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2), digits(s, 11, 2), digits(s, 14, 2), digits(s, 17, 2)};
  if (f.year < 0 || f.month < 0 || f.day < 0 || f.hour < 0 || f.minute < 0 || f.second < 0) {
    return fail(parse_error(s, kBadForm));
  }
  // Must come before days_from_civil, which does not check its input.
  VL_TRY(check_ranges(f, s));
  size_t pos = 19;
  VL_TRY_ASSIGN(const auto nanos, parse_fraction(s, pos));
  VL_TRY_ASSIGN(const auto zone, parse_zone(s, pos));
  int64_t local =
      days_from_civil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) * kSecondsPerDay +
      f.hour * 3600 + f.minute * 60 + f.second;
  // Local time minus offset is UTC: 12:00+02:00 is stored as 10:00 with offset 7200.
  Timestamp t = from_unix_at(local - zone.offset, nanos, zone.offset);
  t.utc_ = zone.utc;
  return t;
}

Timestamp Timestamp::from_unix(int64_t seconds, int32_t nanos) {
  Timestamp t = from_unix_at(seconds, nanos, 0);
  t.utc_ = true;
  return t;
}

// Nanoseconds outside one second carry into the seconds: -1 becomes 999999999 with one second
// less.
Timestamp Timestamp::from_unix_at(int64_t seconds, int32_t nanos, int32_t offset_seconds) {
  Timestamp t;
  // Keep nanos within [0, 1e9).
  t.seconds_ = seconds + floor_div(nanos, 1'000'000'000);
  t.nanos_ = static_cast<int32_t>(nanos - floor_div(nanos, 1'000'000'000) * 1'000'000'000);
  t.offset_ = offset_seconds;
  t.utc_ = false;
  return t;
}

Timestamp Timestamp::now_utc() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  return from_unix(ts.tv_sec, static_cast<int32_t>(ts.tv_nsec));
}

Timestamp Timestamp::now_local() { return now_utc().to_local(); }

Timestamp Timestamp::to_local() const { return from_unix_at(seconds_, nanos_, local_zone_at(seconds_).offset); }

Timestamp Timestamp::to_utc() const { return from_unix(seconds_, nanos_); }

// The offset is kept as it is, even when the new instant falls on the other side of a clock change
// in the local zone.
Timestamp Timestamp::add_seconds(int64_t seconds) const {
  Timestamp t = *this;
  t.seconds_ += seconds;
  return t;
}

std::string Timestamp::rfc3339(bool with_fraction) const {
  Civil c = civil_from_seconds(seconds_ + offset_);
  int32_t offset_abs = offset_ < 0 ? -offset_ : offset_;
  // The quick writer has fixed widths, so wider years or offsets go through the general formatter
  // below.
  if (c.year >= 0 && c.year <= 9999 && offset_abs < 100 * 3600) {
    char buf[kFormatRoom];
    return std::string(buf, rfc3339_common(buf, c, with_fraction ? nanos_ : 0, offset_));
  }
  std::string zone = offset_ == 0 ? "Z" : offset_text(offset_, true);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{}", c.year, c.month, c.day, c.hour, c.minute, c.second,
                     with_fraction ? fraction_text(nanos_) : std::string(), zone);
}

// The result points into the caller's buffer and lasts only as long as it. An empty result means
// the value does not fit the fixed-width form.
std::string_view Timestamp::format_to(std::array<char, kFormatRoom>& room) const {
  Civil c = civil_from_seconds(seconds_ + offset_);
  int32_t offset_abs = offset_ < 0 ? -offset_ : offset_;
  if (c.year < 0 || c.year > 9999 || offset_abs >= 100 * 3600) return {};
  char* end = rfc3339_common(room.data(), c, nanos_, offset_);
  return {room.data(), static_cast<size_t>(end - room.data())};
}

std::string Timestamp::format_seconds() const { return rfc3339(false); }

std::string Timestamp::format() const { return rfc3339(true); }

std::string Timestamp::format_display() const {
  Civil c = civil_from_seconds(seconds_ + offset_);
  std::string name;
  if (utc_) {
    name = "UTC";
  } else {
    LocalZone local = local_zone_at(seconds_);
    // The local abbreviation is used only when the local offset at this instant matches the stored
    // one; otherwise the numeric offset appears twice, as in "+0530 +0530".
    name = local.offset == offset_ && !local.abbreviation.empty() ? local.abbreviation : offset_text(offset_, false);
  }
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}{} {} {}", c.year, c.month, c.day, c.hour, c.minute, c.second,
                     fraction_text(nanos_), offset_text(offset_, false), name);
}

}  // namespace vl::json
