/*
 * Formats a double through std::to_chars, which ignores the locale, so the decimal separator is a
 * point.
 */
#include "platform/settings/number_text.hpp"

#include <charconv>

namespace vl::settings {

std::string shortest_number(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace vl::settings
