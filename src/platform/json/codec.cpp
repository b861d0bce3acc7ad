#include "platform/json/codec.hpp"

#include "platform/json/parse.hpp"

namespace vl::json {

Status decode(simdjson::dom::element e, Ref target) {
  const DecodeFn read = target.fill == Fill::Replace ? target.type->refill : target.type->decode;
  return read(*target.type, e, target.ptr);
}

void encode(Writer& w, Ref value) { value.type->encode(*value.type, w, value.ptr); }

std::string encode(Ref value, int indent) {
  std::string out;
  Writer w(out, indent);
  encode(w, value);
  return out;
}

Value to_value(Ref value) {
  // Our own output is valid JSON of bounded depth, so this cannot fail.
  auto v = parse(encode(value));
  return v ? std::move(*v) : Value::null();
}

}  // namespace vl::json
