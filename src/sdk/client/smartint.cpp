#include "sdk/client/smartint.hpp"

#include <string>

#include "errors/error.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/value.hpp"
#include "platform/json/writer.hpp"
#include "sdk/client/int_text.hpp"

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
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  auto parsed = parse_int64(text);
  if (!parsed) {
    return vl::fail(
        vl::errors::WithContext(std::move(parsed.error()), "Failed to parse SmartInt",
                                vl::errors::Fields{{"raw_value", vl::json::Value::string(std::string(raw))}}));
  }
  out.Value = *parsed;
  return {};
}

const vl::json::TypeDesc& SmartInt::json_type() {
  static const vl::json::TypeDesc kDesc = vl::json::custom_scalar<SmartInt>(&decode, &encode, "SmartInt");
  return kDesc;
}

}  // namespace vl::sdk::client
