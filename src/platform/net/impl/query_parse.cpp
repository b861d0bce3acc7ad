/*
 * Turns a raw query string into decoded name and value pairs. The string is cut at "&" and each
 * piece at its first "=", and only then are the two halves decoded.
 */
#include "platform/net/impl/query_parse.hpp"
#include "platform/text/strings.hpp"

namespace vl::net::impl {

namespace {}  // namespace

std::optional<std::string> decode_query_component(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c != '%') {
      out.push_back(c);
    } else {
      // Both digits must exist: in "a%4" the sign is at index 1, and 1 + 2 reaches the size 3, so
      // decoding fails.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = text::hex_digit_value(text[i + 1]);
      int lo = text::hex_digit_value(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    }
  }
  return out;
}

std::vector<QueryParam> parse_query(std::string_view raw) {
  std::vector<QueryParam> params;
  while (!raw.empty()) {
    auto amp = raw.find('&');
    std::string_view piece = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    if (piece.empty() || piece.find(';') != std::string_view::npos) continue;
    auto eq = piece.find('=');
    std::string_view name = piece.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    // Decoding after the split keeps escaped separators as data: "a=1%262" gives "a" the value
    // "1&2".
    auto decoded_name = decode_query_component(name);
    auto decoded_value = decode_query_component(value);
    if (!decoded_name || !decoded_value) continue;
    params.push_back({std::move(*decoded_name), std::move(*decoded_value)});
  }
  return params;
}

}  // namespace vl::net::impl
