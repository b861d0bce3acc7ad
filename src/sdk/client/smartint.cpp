#include "sdk/client/smartint.hpp"

#include <limits>
#include <string>

#include <fmt/format.h>

#include "errors/error.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/value.hpp"
#include "platform/json/writer.hpp"

namespace vl::sdk::client {
namespace {

// The member's text as it stands, whatever its kind: a string with its
// quotes and escapes, a number as written.
vl::Status decode(SmartInt& out, vl::json::Reader& in) {
  VL_TRY_ASSIGN(const std::string_view raw, in.raw());
  return parse_smart_int(out, raw);
}

void encode(const SmartInt& value, vl::json::Writer& w) { w.int64(value.Value); }

}  // namespace

vl::Status parse_smart_int(SmartInt& out, std::string_view raw) {
  std::string_view text = raw;
  // The size test stops a lone quote from counting as both ends. The text "42" with its quotes
  // becomes 42, while doubled quotes keep their inner pair and fail.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  auto parsed = parse_int64(text);
  if (!parsed) {
    return vl::fail(
        vl::errors::WithContext(std::move(parsed.error()), "Failed to parse SmartInt",
                                vl::errors::Fields{{"raw_value", vl::json::Value::string(std::string(raw))}}));
  }
  // Assigned only after a successful parse, which keeps a failed call from touching the output.
  out.Value = *parsed;
  return {};
}

const vl::json::TypeDesc& SmartInt::json_type() {
  static const vl::json::TypeDesc kDesc = vl::json::custom_scalar<SmartInt>(&decode, &encode, "SmartInt");
  return kDesc;
}

namespace {

// Length of the valid UTF-8 sequence starting at `s[i]`, or 0.
size_t utf8_length(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t len = 0;
  uint32_t min = 0;
  uint32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, min = 0x80, cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, min = 0x800, cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, min = 0x10000, cp = b & 0x07u;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  return (cp < min || cp > 0x10FFFF || surrogate) ? 0 : len;
}

const char* short_escape(char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    default:
      return nullptr;
  }
}

vl::Error parse_error(std::string_view text, std::string_view reason) {
  return vl::make_error(fmt::format("strconv.ParseInt: parsing {}: {}", quote_text(text), reason));
}

}  // namespace

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto b = static_cast<unsigned char>(c);
    if (const char* esc = short_escape(c)) {
      out += esc;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else if (const size_t len = b >= 0x80 ? utf8_length(text, i) : 0; len > 0) {
      out.append(text.substr(i, len));
      i += len;
      continue;
    } else {
      out += fmt::format("\\x{:02x}", b);
    }
    ++i;
  }
  out += '"';
  return out;
}

vl::Result<int64_t> parse_int64(std::string_view text) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return vl::fail(parse_error(text, "invalid syntax"));
  // The magnitude is gathered unsigned; a too-large value is reported as soon
  // as it overflows, before later characters are looked at.
  uint64_t magnitude = 0;
  constexpr uint64_t kLimit = std::numeric_limits<uint64_t>::max();
  for (const char c : digits) {
    if (c < '0' || c > '9') return vl::fail(parse_error(text, "invalid syntax"));
    const auto d = static_cast<uint64_t>(c - '0');
    if (magnitude > (kLimit - d) / 10) return vl::fail(parse_error(text, "value out of range"));
    magnitude = magnitude * 10 + d;
  }
  constexpr auto kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (magnitude > kMaxPositive + (negative ? 1 : 0)) {
    return vl::fail(parse_error(text, "value out of range"));
  }
  if (negative) return static_cast<int64_t>(0 - magnitude);
  return static_cast<int64_t>(magnitude);
}

}  // namespace vl::sdk::client
