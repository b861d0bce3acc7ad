/*
 * Supplies the function tables through which JSON is read into, and written from, values known
 * only by a void pointer. A table's decode merges into the present value, its refill reads as if
 * into a zero value, and codec.cpp picks between them by the target's fill mode. Where a table
 * also has refill_text, that does a refill directly from a Scanner and returns false to decline.
 * Records tie the tables together: they look up a member by its key and call the matching function
 * of the member's own table, so nested records recurse. Reads write in place, so a failed or
 * declined one can leave a record partly changed.
 */
#include "platform/json/builtin_types.hpp"

#include <array>
#include <bitset>

#include "platform/json/dom_value.hpp"
#include "platform/json/number.hpp"
#include "platform/json/scanner.hpp"
#include "platform/json/text_read.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/json/type_error.hpp"
#include "platform/json/value.hpp"
#include "platform/json/writer.hpp"

namespace vl::json {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The cast is unchecked: the pointer must address a live object of exactly the type that the
// TypeDesc in use describes.
template <class T>
T& as(void* p) {
  return *static_cast<T*>(p);
}
template <class T>
const T& as(const void* p) {
  return *static_cast<const T*>(p);
}

// Records of more members than this are refilled without tracking them.
constexpr size_t kMaxTracked = 256;

// Scalars: null leaves the value unchanged, a wrong JSON type is an error.

Status decode_string(const TypeDesc& self, element e, void* p) {
  if (e.type() == element_type::STRING) {
    as<std::string>(p).assign(e.get_string().value_unsafe());
    return {};
  }
  if (e.is_null()) return {};
  return fail(unmarshal_type_error(e, self));
}

Status decode_bool(const TypeDesc& self, element e, void* p) {
  if (e.type() == element_type::BOOL) {
    as<bool>(p) = e.get_bool().value_unsafe();
    return {};
  }
  if (e.is_null()) return {};
  return fail(unmarshal_type_error(e, self));
}

// simdjson reports UINT64 just for integers above the int64 range, so 9223372036854775808 is
// refused rather than wrapped. A DOUBLE is refused even when it is whole, such as 1.0. Both errors
// carry the number's text.
Status decode_int64(const TypeDesc& self, element e, void* p) {
  switch (e.type()) {
    case element_type::INT64:
      as<int64_t>(p) = e.get_int64().value_unsafe();
      return {};
    case element_type::NULL_VALUE:
      return {};
    case element_type::UINT64:
    case element_type::DOUBLE:
      return fail(unmarshal_type_error("number " + raw_text(e), self));
    default:
      return fail(unmarshal_type_error(e, self));
  }
}

// Integers are accepted too, but beyond 2^53 the conversion may round: 9007199254740993 becomes
// 9007199254740992.
Status decode_double(const TypeDesc& self, element e, void* p) {
  switch (e.type()) {
    case element_type::INT64:
      as<double>(p) = double(e.get_int64().value_unsafe());
      return {};
    case element_type::UINT64:
      as<double>(p) = double(e.get_uint64().value_unsafe());
      return {};
    case element_type::DOUBLE:
      as<double>(p) = e.get_double().value_unsafe();
      return {};
    case element_type::NULL_VALUE:
      return {};
    default:
      return fail(unmarshal_type_error(e, self));
  }
}

// Unlike the other scalars there is no branch for null: it is converted and assigned like any
// other element, so it replaces the old value.
Status decode_value(const TypeDesc&, element e, void* p) {
  as<Value>(p) = element_value(e);
  return {};
}

void encode_string(const TypeDesc&, Writer& w, const void* p) { w.string(as<std::string>(p)); }
void encode_bool(const TypeDesc&, Writer& w, const void* p) { w.boolean(as<bool>(p)); }
void encode_int64(const TypeDesc&, Writer& w, const void* p) { w.int64(as<int64_t>(p)); }
void encode_double(const TypeDesc&, Writer& w, const void* p) { w.number_text(format_double(as<double>(p))); }
void encode_value(const TypeDesc&, Writer& w, const void* p) { w.value(as<Value>(p)); }

// A string read as into an empty one, without the indirect calls of the
// general scalar path: strings are most of an answer.
Status refill_string(const TypeDesc& self, element e, void* p) {
  // decode_string leaves the old text in place on null, so a refill must clear it here. Other
  // strings need no clearing first, because assign replaces the whole content.
  if (e.is_null()) {
    as<std::string>(p).clear();
    return {};
  }
  return decode_string(self, e, p);
}

void reset_string(const TypeDesc&, void* p) { as<std::string>(p).clear(); }
void reset_bool(const TypeDesc&, void* p) { as<bool>(p) = false; }
void reset_int64(const TypeDesc&, void* p) { as<int64_t>(p) = 0; }
void reset_double(const TypeDesc&, void* p) { as<double>(p) = 0; }
void reset_value(const TypeDesc&, void* p) { as<Value>(p) = Value(); }

// A scalar read as into a zero value: zeroed (a string keeps its capacity),
// then read as usual.
Status refill_scalar(const TypeDesc& self, element e, void* p) {
  // The reset has to come first because decode does nothing on null: an int64 holding 7 ends as 0,
  // not 7. After a type error the value is left zeroed.
  self.reset(self, p);
  return self.decode(self, e, p);
}

bool empty_string(const TypeDesc&, const void* p) { return as<std::string>(p).empty(); }
bool empty_bool(const TypeDesc&, const void* p) { return !as<bool>(p); }
bool empty_int64(const TypeDesc&, const void* p) { return as<int64_t>(p) == 0; }
// Negative zero compares equal to 0 and so counts as empty; NaN does not.
bool empty_double(const TypeDesc&, const void* p) { return as<double>(p) == 0; }
bool empty_value(const TypeDesc&, const void* p) { return as<Value>(p).is_null(); }

// Records: an object's members are read into the matching members, in the
// order they come (so of duplicate keys the last wins); null is a no-op.
Status decode_record(const TypeDesc& self, element e, void* p) {
  simdjson::dom::object obj;
  // A null fails this test as well, so it is told apart from a real type mismatch inside the
  // branch.
  if (e.get_object().get(obj) != simdjson::SUCCESS) {
    if (e.is_null()) return {};
    return fail(unmarshal_type_error(e, self));
  }
  const RecordDesc& rd = self.record();
  size_t hint = 0;
  for (simdjson::dom::key_value_pair kv : obj) {
    int idx = rd.find(kv.key, hint);
    // Unknown keys are skipped without an error.
    if (idx < 0) continue;
    const FieldDesc& f = rd.fields[static_cast<size_t>(idx)];
    Status st = f.type->decode(*f.type, kv.value, f.member(p));
    // The error passes up through every enclosing record, and each adds its own key by in_field.
    // Members read before the failure keep their new values.
    if (!st) return fail(in_field(std::move(st.error()), f.key));
  }
  return {};
}

void reset_record(const TypeDesc& self, void* p) {
  for (const FieldDesc& f : self.record().fields) {
    if (f.in_json()) f.type->reset(*f.type, f.member(p));
  }
}

// A record read as into a zero value: each member is replaced the first time
// its key comes and merged the times after (as repeated keys merge into a
// fresh record); members that never come are reset. Excluded members are
// left as they are.
Status refill_record(const TypeDesc& self, element e, void* p) {
  simdjson::dom::object obj;
  if (e.get_object().get(obj) != simdjson::SUCCESS) {
    if (!e.is_null()) return fail(unmarshal_type_error(e, self));
    reset_record(self, p);
    return {};
  }
  const RecordDesc& rd = self.record();
  // `seen` has room for indices 0 to 255, so a record of exactly 256 members is still tracked.
  // Larger ones are reset in full and then merged into, which gives the same result for input that
  // reads without error.
  if (rd.fields.size() > kMaxTracked) {
    reset_record(self, p);
    return decode_record(self, e, p);
  }
  std::bitset<kMaxTracked> seen;
  size_t hint = 0;
  for (simdjson::dom::key_value_pair kv : obj) {
    int idx = rd.find(kv.key, hint);
    if (idx < 0) continue;
    const auto i = static_cast<size_t>(idx);
    const FieldDesc& f = rd.fields[i];
    // With {"a":{"x":1},"a":{"y":2}} the first "a" is refilled, dropping what was there, and the
    // second is decoded on top, so x stays 1 and y becomes 2.
    const DecodeFn read = seen[i] ? f.type->decode : f.type->refill;
    seen[i] = true;
    Status st = read(*f.type, kv.value, f.member(p));
    if (!st) return fail(in_field(std::move(st.error()), f.key));
  }
  // Reached only when all members were read without error; after a failure, members that had not
  // come yet still hold their old values.
  for (size_t i = 0; i < rd.fields.size(); ++i) {
    const FieldDesc& f = rd.fields[i];
    if (!seen[i] && f.in_json()) f.type->reset(*f.type, f.member(p));
  }
  return {};
}

void encode_record(const TypeDesc& self, Writer& w, const void* p) {
  const RecordDesc& rd = self.record();
  w.begin_object();
  for (const FieldDesc& f : rd.fields) {
    if (!f.in_json()) continue;
    const void* m = f.member_of(p);
    // Both conditions must hold to leave a member out. Nested records and time stamps use
    // never_empty, so omit_empty has no effect on them.
    if (f.omit_empty() && f.type->is_empty(*f.type, m)) continue;
    w.quoted_key(f.quoted_key);
    f.type->encode(*f.type, w, m);
  }
  w.end_object();
}

// Time stamps: RFC 3339 strings; null is a no-op.
Status decode_timestamp(const TypeDesc& self, element e, void* p) {
  if (e.is_null()) return {};
  if (e.type() != element_type::STRING) return fail(unmarshal_type_error(e, self));
  VL_TRY_ASSIGN(as<Timestamp>(p), Timestamp::parse(e.get_string().value_unsafe()));
  return {};
}

// Formatted on the stack: a page of records writes several time stamps
// each. The text is plain ASCII.
void encode_timestamp(const TypeDesc&, Writer& w, const void* p) {
  const Timestamp& t = as<Timestamp>(p);
  std::array<char, Timestamp::kFormatRoom> room;
  const std::string_view text = t.format_to(room);
  // An empty result means format_to produced no text in the fixed room; format() then supplies it
  // as a string of its own.
  if (text.empty()) {
    w.string(t.format());
  } else {
    w.plain_string(text);
  }
}
void reset_timestamp(const TypeDesc&, void* p) { as<Timestamp>(p) = Timestamp{}; }

// Read straight from the text as the refills above read a parse tree: a
// null gives the zero value, anything but the plain form is declined.

bool refill_string_text(const TypeDesc&, Scanner& in, void* p) {
  bool null = false;
  // There are two separate answers here: a false return declines the text, while `null` tells
  // whether a null was taken.
  if (!text_read::take_null(in, null)) return false;
  if (null) {
    as<std::string>(p).clear();
    return true;
  }
  auto content = text_read::string_content(in);
  if (!content) return false;
  as<std::string>(p).assign(*content);
  return true;
}

bool refill_bool_text(const TypeDesc&, Scanner& in, void* p) {
  const std::string_view token = in.scalar_token();
  if (token != "true" && token != "false" && token != "null") return false;
  // A null token also ends up here and gives false, the zero value.
  as<bool>(p) = token == "true";
  return true;
}

bool refill_int64_text(const TypeDesc&, Scanner& in, void* p) {
  const std::string_view token = in.scalar_token();
  if (token == "null") {
    as<int64_t>(p) = 0;
    return true;
  }
  auto n = text_read::shortest_integer(token);
  // The old value is kept when the token is declined, so nothing is half written.
  if (n) as<int64_t>(p) = *n;
  return n.has_value();
}

bool refill_timestamp_text(const TypeDesc&, Scanner& in, void* p) {
  bool null = false;
  if (!text_read::take_null(in, null)) return false;
  if (null) {
    as<Timestamp>(p) = Timestamp{};
    return true;
  }
  auto content = text_read::string_content(in);
  if (!content) return false;
  auto stamp = Timestamp::parse(*content);
  if (stamp) as<Timestamp>(p) = *stamp;
  // A string that does not parse as a time stamp is merely declined; no error text comes from this
  // path.
  return stamp.has_value();
}

// Members that come twice are declined: a parse tree's read merges them.
bool refill_members_text(const RecordDesc& rd, Scanner& in, void* p, std::bitset<kMaxTracked>& seen) {
  size_t hint = 0;
  do {
    const StringToken key = in.string_token();
    if (!key.plain || !in.consume(':')) return false;
    const int idx = rd.find(key.content(), hint);
    if (idx < 0) {
      if (!text_read::skip_checked(in)) return false;
      // In a do-while loop `continue` jumps to the condition, so the comma after a skipped value
      // is still consumed.
      continue;
    }
    const auto i = static_cast<size_t>(idx);
    const FieldDesc& f = rd.fields[i];
    // The tables for float64 and value set no text reader, so a record whose text names such a
    // member is declined as a whole. If the key does not appear, the member is simply reset later.
    if (seen[i] || f.type->refill_text == nullptr) return false;
    seen[i] = true;
    // Members read before a decline stay changed. A following refill_record on the same object
    // sets every JSON member afresh, whereas a plain decode would merge into the leftovers.
    if (!f.type->refill_text(*f.type, in, f.member(p))) return false;
  } while (in.consume(','));
  return in.consume('}');
}

bool refill_record_text(const TypeDesc& self, Scanner& in, void* p) {
  // A named object, so that it lasts until this call returns and spans the nested records read
  // below.
  const text_read::NestingGuard nesting;
  const RecordDesc& rd = self.record();
  bool null = false;
  if (nesting.too_deep() || rd.fields.size() > kMaxTracked || !text_read::take_null(in, null)) return false;
  std::bitset<kMaxTracked> seen;
  // A null skips the braces altogether, and for "{}" the second consume takes the closing brace.
  // Otherwise refill_members_text reads the members and takes the closing brace itself. Both null
  // and "{}" leave `seen` empty, so the loop below resets every member that is in JSON.
  if (!null && (!in.consume('{') || (!in.consume('}') && !refill_members_text(rd, in, p, seen)))) return false;
  for (size_t i = 0; i < rd.fields.size(); ++i) {
    const FieldDesc& f = rd.fields[i];
    if (!seen[i] && f.in_json()) f.type->reset(*f.type, f.member(p));
  }
  return true;
}

// Fills in what all tables share. refill_text is not set here, so a type with a text reader must
// add it afterwards.
TypeDesc scalar(TypeKind kind, std::string_view name, DecodeFn d, EncodeFn e, EmptyFn empty, ResetFn reset) {
  TypeDesc t;
  t.kind = kind;
  t.name = name;
  t.decode = d;
  // Fits any type, since it works through the table's own reset and decode; strings and records
  // replace it with their own.
  t.refill = &refill_scalar;
  t.encode = e;
  t.is_empty = empty;
  t.reset = reset;
  return t;
}

}  // namespace

bool never_empty(const TypeDesc&, const void*) { return false; }

// The table is built once, on the first call, and lives until the program ends, so its address may
// be kept. The other accessors below work the same way.
const TypeDesc& string_type() {
  static const TypeDesc kT = [] {
    TypeDesc d = scalar(TypeKind::String, "string", &decode_string, &encode_string, &empty_string, &reset_string);
    d.refill = &refill_string;
    d.refill_text = &refill_string_text;
    return d;
  }();
  return kT;
}
const TypeDesc& bool_type() {
  static const TypeDesc kT = [] {
    TypeDesc d = scalar(TypeKind::Bool, "bool", &decode_bool, &encode_bool, &empty_bool, &reset_bool);
    d.refill_text = &refill_bool_text;
    return d;
  }();
  return kT;
}
const TypeDesc& int64_type() {
  static const TypeDesc kT = [] {
    TypeDesc d = scalar(TypeKind::Int64, "int64", &decode_int64, &encode_int64, &empty_int64, &reset_int64);
    d.refill_text = &refill_int64_text;
    return d;
  }();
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
  static const TypeDesc kT = [] {
    // With never_empty a zero time stamp is still written, even for a member marked to be omitted
    // when empty.
    TypeDesc d =
        scalar(TypeKind::Custom, "Timestamp", &decode_timestamp, &encode_timestamp, &never_empty, &reset_timestamp);
    d.refill_text = &refill_timestamp_text;
    return d;
  }();
  return kT;
}

TypeDesc record_type(const RecordDesc& (*describe)()) {
  TypeDesc t = scalar(TypeKind::Record, {}, &decode_record, &encode_record, &never_empty, &reset_record);
  t.refill = &refill_record;
  t.refill_text = &refill_record_text;
  // Just the function pointer is stored; the record functions call it when they run. Building this
  // table therefore does not need the members' tables to exist yet.
  t.record = describe;
  return t;
}

}  // namespace vl::json
