#include "platform/json/codec.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/json/reader.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/json/value.hpp"
#include "platform/json/writer.hpp"
#include "platform/text/utf8.hpp"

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

namespace {

template <class T>
T& as(void* p) {
  return *static_cast<T*>(p);
}
template <class T>
const T& as(const void* p) {
  return *static_cast<const T*>(p);
}

// Scalars: null leaves the value unchanged, a wrong JSON type is an error.

Status decode_string(const TypeDesc& self, Reader& in, void* p) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::String) return in.string_into(as<std::string>(p));
  if (t == Token::Null) return in.null();
  return fail(unmarshal_type_error(t, self));
}

Status decode_bool(const TypeDesc& self, Reader& in, void* p) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Bool) {
    VL_TRY_ASSIGN(as<bool>(p), in.boolean());
    return {};
  }
  if (t == Token::Null) return in.null();
  return fail(unmarshal_type_error(t, self));
}

// A number where an integer is wanted names itself in the error: "number 1.5".
Status decode_int64(const TypeDesc& self, Reader& in, void* p) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) return in.null();
  if (t != Token::Number) return fail(unmarshal_type_error(t, self));
  VL_TRY_ASSIGN(const std::string_view text, in.number());
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) {
    return fail(unmarshal_type_error("number " + std::string(text), self));
  }
  as<int64_t>(p) = n;
  return {};
}

// Numbers too small for a double read as zero (or nearly); too large ones
// fail.
Status decode_double(const TypeDesc& self, Reader& in, void* p) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) return in.null();
  if (t != Token::Number) return fail(unmarshal_type_error(t, self));
  VL_TRY_ASSIGN(const std::string_view text, in.number());
  const std::string literal(text);
  errno = 0;
  const double d = std::strtod(literal.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(d)) return fail(unmarshal_type_error("number " + literal, self));
  as<double>(p) = d;
  return {};
}

Status decode_value(const TypeDesc&, Reader& in, void* p) {
  VL_TRY_ASSIGN(as<Value>(p), in.value());
  return {};
}

void encode_string(const TypeDesc&, Writer& w, const void* p) { w.string(as<std::string>(p)); }
void encode_bool(const TypeDesc&, Writer& w, const void* p) { w.boolean(as<bool>(p)); }
void encode_int64(const TypeDesc&, Writer& w, const void* p) { w.int64(as<int64_t>(p)); }
void encode_double(const TypeDesc&, Writer& w, const void* p) { w.number_text(format_double(as<double>(p))); }
void encode_value(const TypeDesc&, Writer& w, const void* p) { w.value(as<Value>(p)); }

void reset_string(const TypeDesc&, void* p) { as<std::string>(p).clear(); }
void reset_bool(const TypeDesc&, void* p) { as<bool>(p) = false; }
void reset_int64(const TypeDesc&, void* p) { as<int64_t>(p) = 0; }
void reset_double(const TypeDesc&, void* p) { as<double>(p) = 0; }
void reset_value(const TypeDesc&, void* p) { as<Value>(p) = Value(); }

bool empty_string(const TypeDesc&, const void* p) { return as<std::string>(p).empty(); }
bool empty_bool(const TypeDesc&, const void* p) { return !as<bool>(p); }
bool empty_int64(const TypeDesc&, const void* p) { return as<int64_t>(p) == 0; }
bool empty_double(const TypeDesc&, const void* p) { return as<double>(p) == 0; }
bool empty_value(const TypeDesc&, const void* p) { return as<Value>(p).is_null(); }

Status decode_record(const TypeDesc& self, Reader& in, void* p) { return read_record(self.record(), in, p); }

void reset_record(const TypeDesc& self, void* p) {
  for (const FieldDesc& f : self.record().fields) {
    if (f.in_json()) f.type->reset(*f.type, f.member(p));
  }
}

void encode_record(const TypeDesc& self, Writer& w, const void* p) {
  const RecordDesc& rd = self.record();
  w.begin_object();
  for (const FieldDesc& f : rd.fields) {
    if (!f.in_json()) continue;
    const void* m = f.member_of(p);
    if (f.omit_empty() && f.type->is_empty(*f.type, m)) continue;
    w.quoted_key(f.quoted_key);
    f.type->encode(*f.type, w, m);
  }
  w.end_object();
}

// Time stamps: RFC 3339 strings; null is a no-op.
Status decode_timestamp(const TypeDesc& self, Reader& in, void* p) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) return in.null();
  if (t != Token::String) return fail(unmarshal_type_error(t, self));
  VL_TRY_ASSIGN(const std::string_view text, in.string());
  VL_TRY_ASSIGN(as<Timestamp>(p), Timestamp::parse(text));
  return {};
}

// Formatted on the stack: a page of records writes several time stamps
// each. The text is plain ASCII.
void encode_timestamp(const TypeDesc&, Writer& w, const void* p) {
  const Timestamp& t = as<Timestamp>(p);
  std::array<char, Timestamp::kFormatRoom> room;
  const std::string_view text = t.format_to(room);
  if (text.empty()) {
    w.string(t.format());
  } else {
    w.plain_string(text);
  }
}
void reset_timestamp(const TypeDesc&, void* p) { as<Timestamp>(p) = Timestamp{}; }

TypeDesc scalar(TypeKind kind, std::string_view name, DecodeFn d, EncodeFn e, EmptyFn empty, ResetFn reset) {
  TypeDesc t;
  t.kind = kind;
  t.name = name;
  t.decode = d;
  t.encode = e;
  t.is_empty = empty;
  t.reset = reset;
  return t;
}

}  // namespace

// An object's members are read into the matching members, in the order
// they come (so of duplicate keys the last wins); unknown ones are passed
// over.
Status read_record(const RecordDesc& rd, Reader& in, void* p, const void* list, ElementUse* use) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) return in.null();
  if (t != Token::Object) return fail(unmarshal_type_error(t, rd.name));
  VL_TRY(in.begin_object());
  size_t hint = 0;
  std::string_view key;
  for (;;) {
    VL_TRY_ASSIGN(const bool more, in.next_member(key));
    if (!more) return {};
    const int idx = rd.find(key, hint);
    if (idx < 0) {
      VL_TRY(in.skip());
      continue;
    }
    const FieldDesc& f = rd.fields[static_cast<size_t>(idx)];
    void* member = f.member(p);
    Status st = use != nullptr && member == list ? decode_elements(in, Ref{f.type, member}, list, *use)
                                                 : f.type->decode(*f.type, in, member);
    if (!st) return fail(in_field(std::move(st.error()), f.key));
  }
}

bool never_empty(const TypeDesc&, const void*) { return false; }

const TypeDesc& string_type() {
  static const TypeDesc kT =
      scalar(TypeKind::String, "string", &decode_string, &encode_string, &empty_string, &reset_string);
  return kT;
}
const TypeDesc& bool_type() {
  static const TypeDesc kT = scalar(TypeKind::Bool, "bool", &decode_bool, &encode_bool, &empty_bool, &reset_bool);
  return kT;
}
const TypeDesc& int64_type() {
  static const TypeDesc kT = scalar(TypeKind::Int64, "int64", &decode_int64, &encode_int64, &empty_int64, &reset_int64);
  return kT;
}
const TypeDesc& double_type() {
  static const TypeDesc kT =
      scalar(TypeKind::Double, "float64", &decode_double, &encode_double, &empty_double, &reset_double);
  return kT;
}
const TypeDesc& value_type() {
  static const TypeDesc kT = scalar(TypeKind::Value, "value", &decode_value, &encode_value, &empty_value, &reset_value);
  return kT;
}
const TypeDesc& timestamp_type() {
  static const TypeDesc kT =
      scalar(TypeKind::Custom, "Timestamp", &decode_timestamp, &encode_timestamp, &never_empty, &reset_timestamp);
  return kT;
}

TypeDesc record_type(const RecordDesc& (*describe)()) {
  TypeDesc t = scalar(TypeKind::Record, {}, &decode_record, &encode_record, &never_empty, &reset_record);
  t.record = describe;
  return t;
}

Error unmarshal_type_error(Token got, const TypeDesc& want) {
  return unmarshal_type_error(std::string(kind_name(got)), want);
}

// `got` may quote the value read (a number's text), which comes from an
// answer: it is shown escaped, as are the keys of a path.
Error unmarshal_type_error(std::string got, const TypeDesc& want) {
  return Error(std::make_shared<UnmarshalTypeError>(text::printable_text(got), type_name(want), std::string()));
}

Error unmarshal_type_error(Token got, std::string want) {
  return Error(std::make_shared<UnmarshalTypeError>(std::string(kind_name(got)), std::move(want), std::string()));
}

Error in_field(Error e, std::string_view key) {
  const auto* te = e.as<UnmarshalTypeError>();
  if (te == nullptr) return e;
  std::string path = text::printable_text(key);
  if (!te->path().empty()) path += "." + te->path();
  return Error(std::make_shared<UnmarshalTypeError>(te->got(), te->type(), std::move(path)));
}

}  // namespace vl::json
