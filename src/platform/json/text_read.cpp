#include "platform/json/text_read.hpp"

namespace vl::json {

bool refill_from_text(Ref target, Scanner& in) {
  const RefillTextFn read = target.type->refill_text;
  return target.fill == Fill::Replace && read != nullptr && read(*target.type, in, target.ptr);
}

namespace text_read {
namespace {

// Deeper than any answer the service sends, and far below what would
// strain the stack; deeper texts take the usual read and its limits.
constexpr int kMaxNesting = 64;

thread_local int records_open = 0;

// A number a parser takes, in a form short and plain enough that it can
// neither overflow nor read otherwise: no exponent, at most 18 characters.
bool plain_number(std::string_view token) {
  if (token.empty() || token.size() > 18) return false;
  size_t i = token.front() == '-' ? 1 : 0;
  const size_t int_start = i;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
  const size_t int_digits = i - int_start;
  if (int_digits == 0 || (int_digits > 1 && token[int_start] == '0')) return false;
  if (i == token.size()) return true;
  if (token[i] != '.') return false;
  const size_t fraction_start = ++i;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
  return i > fraction_start && i == token.size();
}

bool skip_nested(Scanner& in, int depth);

bool skip_members(Scanner& in, int depth) {
  if (in.consume('}')) return true;
  do {
    if (!string_content(in) || !in.consume(':') || !skip_nested(in, depth)) return false;
  } while (in.consume(','));
  return in.consume('}');
}

bool skip_elements(Scanner& in, int depth) {
  if (in.consume(']')) return true;
  do {
    if (!skip_nested(in, depth)) return false;
  } while (in.consume(','));
  return in.consume(']');
}

bool skip_nested(Scanner& in, int depth) {
  switch (in.peek()) {
    case '"':
      return string_content(in).has_value();
    case '{':
      return depth < kMaxNesting && in.consume('{') && skip_members(in, depth + 1);
    case '[':
      return depth < kMaxNesting && in.consume('[') && skip_elements(in, depth + 1);
    default: {
      const std::string_view token = in.scalar_token();
      return token == "true" || token == "false" || token == "null" || plain_number(token);
    }
  }
}

}  // namespace

std::optional<std::string_view> string_content(Scanner& in) {
  thread_local std::string scratch;
  const StringToken token = in.string_token();
  std::string_view content;
  if (token.text.empty() || !decode_string(token, scratch, content)) return std::nullopt;
  return content;
}

bool skip_checked(Scanner& in) { return skip_nested(in, records_open); }

NestingGuard::NestingGuard() { ++records_open; }
NestingGuard::~NestingGuard() { --records_open; }
bool NestingGuard::too_deep() const { return records_open > kMaxNesting; }

}  // namespace text_read
}  // namespace vl::json
