#pragma once
// Reads a described value straight from JSON text into its object, without
// a parse tree, as a replacing read of the parsed text would leave it. Only
// the plain form a GraphQL service sends is taken: each member at most once,
// keys without escapes, scalars of the JSON type the member expects, and
// nothing a parser would refuse, unknown members included. Any other form
// is declined (false): the object and the scanner's place are then
// unspecified, and the caller reads the text the usual way, which gives the
// usual result or error.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/desc.hpp"
#include "platform/json/scanner.hpp"

namespace vl::json {

// Reads the value that comes next in `in` into `target`, which must be a
// replacing reference.
[[nodiscard]] bool refill_from_text(Ref target, Scanner& in);

namespace text_read {

// Takes a null when one comes next and says so in `null`; false when the
// value starts like null and is not (it is then not JSON at all).
[[nodiscard]] inline bool take_null(Scanner& in, bool& null) {
  if (in.peek() != 'n') return true;
  null = true;
  return in.scalar_token() == "null";
}

// An integer token whose shortest form is its text, which is what a parser
// reads as a 64-bit integer and a writer gives back unchanged.
[[nodiscard]] inline std::optional<int64_t> shortest_integer(std::string_view token) {
  std::string_view digits = token.starts_with('-') ? token.substr(1) : token;
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  if (token == "-0") return std::nullopt;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), n);
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return n;
}

// The raw text a custom scalar reads from, when the token that comes next
// is one a parse tree gives back unchanged: a string without escapes (its
// quotes included) or an integer in its shortest form.
[[nodiscard]] inline std::optional<std::string_view> custom_token(Scanner& in) {
  if (in.peek() == '"') {
    const StringToken token = in.string_token();
    if (!token.plain) return std::nullopt;
    return token.text;
  }
  const std::string_view raw = in.scalar_token();
  if (!shortest_integer(raw)) return std::nullopt;
  return raw;
}

// The content of the string that comes next, as a parser gives it; valid
// until the next string is read on this thread.
[[nodiscard]] std::optional<std::string_view> string_content(Scanner& in);

// Passes over the value that comes next, of any kind, taking only what a
// parser takes; values nested deeper than a plain answer's are declined.
[[nodiscard]] bool skip_checked(Scanner& in);

// Holds the count of records being read on this thread, so a deeply nested
// text is declined before it can exhaust the stack.
class NestingGuard {
 public:
  NestingGuard();
  ~NestingGuard();
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  [[nodiscard]] bool too_deep() const;
};

}  // namespace text_read
}  // namespace vl::json
