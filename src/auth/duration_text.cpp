/*
 * Splits a millisecond count into hours, minutes and seconds, leaving out leading units that are
 * zero.
 */
#include "auth/duration_text.hpp"

#include <fmt/format.h>

namespace vl::auth {

std::string duration_text(std::chrono::milliseconds d) {
  long long ms = d.count();
  if (ms < 1000) return fmt::format("{}ms", ms);
  long long hours = ms / 3600000;
  long long minutes = ms / 60000 % 60;
  long long seconds = ms / 1000 % 60;
  long long fraction = ms % 1000;
  std::string sec = fmt::format("{}", seconds);
  if (fraction != 0) {
    // Padding keeps the place value: 1050 ms gives "050", trimmed to "05", hence "1.05s"; a
    // nonzero fraction always stops the trimming.
    std::string digits = fmt::format("{:03}", fraction);
    while (digits.back() == '0') digits.pop_back();
    sec += "." + digits;
  }
  if (hours > 0) return fmt::format("{}h{}m{}s", hours, minutes, sec);
  if (minutes > 0) return fmt::format("{}m{}s", minutes, sec);
  return sec + "s";
}

}  // namespace vl::auth
