/*
 * Reads the clock together with the zone's offset at that instant, and writes such a pair as a
 * timestamp. The instant stays in UTC; the offset is applied only when formatting.
 */
#include "platform/logging/local_time.hpp"

#include <ctime>

#include <fmt/format.h>

namespace vl::logging {

LocalTime local_now() {
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // If the conversion fails the offset is zero, so the time is written as UTC with "Z".
  if (localtime_r(&t, &local) == nullptr) return {now, std::chrono::seconds{0}};
  return {now, std::chrono::seconds{local.tm_gmtoff}};
}

std::string format_rf_c3339(const LocalTime& time) {
  using namespace std::chrono;
  // Shifted by the offset, the date and time split off below are local ones.
  auto local = time.instant + time.utc_offset;
  auto day = floor<days>(local);
  year_month_day ymd{day};
  hh_mm_ss hms{local - day};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                hms.hours().count(), hms.minutes().count(), hms.seconds().count());
  if (time.utc_offset.count() == 0) return out + "Z";
  // An offset of -19800 seconds gives -330 minutes, then sign '-' and 330, written as "-05:30".
  long offset_minutes = static_cast<long>(time.utc_offset.count() / 60);
  char sign = time.utc_offset.count() < 0 ? '-' : '+';
  if (offset_minutes < 0) offset_minutes = -offset_minutes;
  return out + fmt::format("{}{:02}:{:02}", sign, offset_minutes / 60, offset_minutes % 60);
}

}  // namespace vl::logging
