#pragma once
// Small text helpers used across the layers. Header-only, so the network
// module, which links no library of the program, shares them too.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vl::text {

// `text` with ASCII letters in lower case; other bytes as they are.
inline std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "60 s", "0.25 s": a time limit as an operator reads it.
inline std::string seconds_text(std::chrono::milliseconds limit) {
  std::string text = std::to_string(limit.count() / 1000);
  if (const auto ms = limit.count() % 1000; ms != 0) {
    std::string fraction = std::to_string(1000 + ms).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

// The value of one hexadecimal digit, or -1 when `c` is none.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with every occurrence of `from` replaced by `to`, left to right;
// a replacement is never searched again.
inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// `text` without the white space at its end.
inline std::string trim_right(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t\n\v\f\r");
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// The items with `separator` between each two.
inline std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace vl::text
