/*
 * Decides what an unquoted scalar denotes and renders it for output. interpret_plain tries fixed
 * word lists, then integers, then floats, then infinity and NaN, and the first match wins; text
 * that matches nothing is a String, not an error. typed_scalar_text builds on it to write a typed
 * value, while reads_as_non_string starts from it and adds looser tests for text that some YAML
 * reader would take as a number, boolean or date. The functions share constant word lists and keep
 * no state between calls.
 */
#include "platform/settings/scalar_type.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vl::settings {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <std::size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& words) {
  for (std::string_view w : words) {
    if (text == w) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 5> kNull = {"", "~", "null", "Null", "NULL"};
constexpr std::array<std::string_view, 3> kTrue = {"true", "True", "TRUE"};
constexpr std::array<std::string_view, 3> kFalse = {"false", "False", "FALSE"};
constexpr std::array<std::string_view, 3> kInf = {".inf", ".Inf", ".INF"};
constexpr std::array<std::string_view, 3> kNan = {".nan", ".NaN", ".NAN"};
// The booleans of YAML 1.1, still honoured by many readers.
// "<<" (merge) and "=" (value) are keys of special meaning there too.
constexpr std::array<std::string_view, 18> kOldBool = {"y",  "Y",  "yes", "Yes", "YES", "n",   "N",   "no", "No",
                                                       "NO", "on", "On",  "ON",  "off", "Off", "OFF", "<<", "="};

// Takes hex letters in either case. Any other character maps to 99, above every base used here, so
// "1g" fails for base 16 just as "9" fails for base 8.
bool all_digits(std::string_view text, int base) {
  if (text.empty()) return false;
  for (char c : text) {
    int v = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (v >= base) return false;
  }
  return true;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool is_core_float(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "-." are refused.
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    // An exponent needs at least one digit: "1e" and "1e+" end here.
    if (i == t.size()) return false;
    while (i < t.size() && is_digit(t[i])) ++i;
    return i == t.size() && is_digit(t.back());
  }
  return i == t.size();
}

PlainValue float_value(std::string_view t) {
  // from_chars accepts a leading minus but not a plus, so "+1.5" is parsed as "1.5".
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec == std::errc::result_out_of_range) {
    v = (!t.empty() && t[0] == '-') ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity();
  }
  return {ScalarType::Float, false, 0, v};
}

// Integer with an optional sign (decimal) or a 0o / 0x prefix.
bool integer_value(std::string_view t, PlainValue& out) {
  int base = 10;
  std::string_view digits = t;
  bool negative = false;
  // A prefix needs something after it, so a bare "0x" is no integer. A sign and a prefix exclude
  // each other: "-0x10" takes the branch below and fails the decimal digit test.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'o' || t[1] == 'x')) {
    base = t[1] == 'o' ? 8 : 16;
    digits = t.substr(2);
  } else if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    digits = t.substr(1);
  }
  if (!all_digits(digits, base)) return false;
  // Only a minus is put back, as from_chars refuses a plus. Leading zeros stay decimal: "0777"
  // gives 777.
  std::string text = negative ? "-" : "";
  text += digits;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec == std::errc()) {
    out = {ScalarType::Int, false, v, 0};
  } else if (base == 10) {
    out = float_value(t);  // too large for 64 bits
  } else {
    // The result is still true, so interpret_plain stops here with type String.
    // "0xFFFFFFFFFFFFFFFF" already exceeds a signed 64-bit integer.
    out = {};  // a huge hex or octal number stays a text
  }
  return true;
}

}  // namespace

PlainValue interpret_plain(std::string_view text) {
  if (one_of(text, kNull)) return {ScalarType::Null};
  if (one_of(text, kTrue)) return {ScalarType::Bool, true};
  if (one_of(text, kFalse)) return {ScalarType::Bool, false};
  PlainValue value;
  // Integers must be tried before floats, because the float pattern matches "12" as well.
  if (integer_value(text, value)) return value;
  if (is_core_float(text)) return float_value(text);
  std::string_view unsigned_text = text;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) unsigned_text.remove_prefix(1);
  // Infinity may carry a sign, so it is compared without it; NaN below may not, and "-.nan" stays
  // a String.
  if (one_of(unsigned_text, kInf)) {
    const double inf = std::numeric_limits<double>::infinity();
    return {ScalarType::Float, false, 0, negative ? -inf : inf};
  }
  if (one_of(text, kNan)) return {ScalarType::Float, false, 0, std::numeric_limits<double>::quiet_NaN()};
  return {};
}

bool reads_as_non_string(std::string_view text) {
  if (interpret_plain(text).type != ScalarType::String) return true;
  if (one_of(text, kOldBool)) return true;
  // Number-like texts of any YAML version: 1_000, 0b101, 0777, 1:30 (base 60),
  // 0x1F, 1e3, 2001-12-14 (a date) and the like.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i < text.size() && text[i] == '.') ++i;
  if (i == text.size() || !is_digit(text[i])) return false;
  constexpr std::string_view kNumberChars = "0123456789abcdefABCDEFxXoObB_.:+-eE";
  // The second test catches timestamps with letters outside the set, such as
  // "2001-12-14T10:00:00Z": four digits, then a dash.
  return text.find_first_not_of(kNumberChars) == std::string_view::npos ||
         (text.size() >= 5 && all_digits(text.substr(0, 4), 10) && text[4] == '-');
}

std::string typed_scalar_text(std::string_view text, bool quoted, std::string (*quote)(std::string_view)) {
  if (quoted) return quote(text);
  const PlainValue v = interpret_plain(text);
  switch (v.type) {
    case ScalarType::Null:
      return "null";
    case ScalarType::Bool:
      return v.boolean ? "true" : "false";
    case ScalarType::Int:
      // The value is written in decimal whatever the notation in the file: 0x1F becomes 31.
      return std::to_string(v.integer);
    case ScalarType::Float:
      // JSON has no literal for infinity or NaN, so ".inf" goes out as quoted text in its original
      // spelling.
      return std::isfinite(v.real) ? shortest_number(v.real) : quote(text);
    default:
      return quote(text);
  }
}

std::string shortest_number(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  // to_chars writes no terminating zero, so the string is bounded by the returned end.
  return std::string(buffer, end);
}

}  // namespace vl::settings
