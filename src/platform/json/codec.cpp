#include "platform/json/codec.hpp"

#include "platform/json/parse.hpp"

namespace vl::json {
Status decode(Reader& in, Ref target) { return target.type->decode(*target.type, in, target.ptr); }

Status decode(std::string_view text, Ref target, size_t max_depth) {
  Reader in(text, max_depth);
  Status read = decode(in, target);
  VL_TRY(in.finish());
  return read;
}

Status decode_elements(Reader& in, Ref target, const void* list, ElementUse& use) {
  if (target.ptr == list && target.type->each != nullptr) return target.type->each(*target.type, in, target.ptr, use);
  if (target.type->kind != TypeKind::Record) return decode(in, target);
  return read_record(target.type->record(), in, target.ptr, list, &use);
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
