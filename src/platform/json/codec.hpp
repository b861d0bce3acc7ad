#pragma once
// The record codec: reads parsed JSON into C++ records and writes them back,
// driven by one description per record:
//
//   const RecordDesc& Hook::describe() {
//     static const RecordDesc desc = record<Hook>("Hook", {
//         field<&Hook::Type>("type"),
//         field<&Hook::Method>("method", OmitEmpty)});
//     return desc;
//   }
//
// Reading follows the usual JSON decoding rules: keys matched exactly, else
// without regard to ASCII case; unknown keys ignored; null makes optional
// members, lists and maps absent and leaves other members unchanged. Writing
// puts members in declaration order; OmitEmpty leaves out "", false, 0,
// absent values and empty lists and maps, never a record, a custom scalar
// or a time stamp. A replacing read (`replacing(x)`) gives what reading into
// a fresh value gives, but keeps the strings and list elements `x` holds,
// so reading many pages into the same records allocates almost nothing.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <simdjson.h>

#include "platform/base/error.hpp"
#include "platform/json/builtin_types.hpp"
#include "platform/json/desc.hpp"
#include "platform/json/dom_value.hpp"
#include "platform/json/text_read.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/json/type_error.hpp"
#include "platform/json/value.hpp"
#include "platform/json/writer.hpp"

namespace vl::json {

template <class T>
const TypeDesc& type_of();

namespace detail {

template <class T>
concept DescribedRecord = requires {
  { T::describe() } -> std::same_as<const RecordDesc&>;
};
template <class T>
concept OwnJsonForm = requires {
  { T::json_type() } -> std::same_as<const TypeDesc&>;
};

template <class T>
struct OptionalOf {
  static constexpr bool kYes = false;
};
template <class X>
struct OptionalOf<std::optional<X>> {
  static constexpr bool kYes = true;
  using Elem = X;
};
template <class T>
struct VectorOf {
  static constexpr bool kYes = false;
};
template <class X>
struct VectorOf<std::vector<X>> {
  static constexpr bool kYes = true;
  using Elem = X;
};
template <class T>
struct MapOf {
  static constexpr bool kYes = false;
};
template <class X>
struct MapOf<std::map<std::string, X>> {
  static constexpr bool kYes = true;
  using Elem = X;
};

template <class T>
inline constexpr bool kUnsupportedType = false;

template <class M>
struct MemberPointer;
template <class C, class M>
struct MemberPointer<M C::*> {
  using Class = C;
  using Member = M;
};

template <auto Member>
void* member_access(void* record) {
  using Class = typename MemberPointer<decltype(Member)>::Class;
  return &(static_cast<Class*>(record)->*Member);
}

// --- std::optional<X>
// Null makes the value absent; anything else is read into it, created first
// when absent (a merging or a replacing read, as `fill` says).
template <class X, Fill fill>
Status read_optional(const TypeDesc& self, simdjson::dom::element e, void* p) {
  auto& o = *static_cast<std::optional<X>*>(p);
  if (e.is_null()) {
    o.reset();
    return {};
  }
  if (!o) o.emplace();
  if constexpr (std::is_same_v<X, std::string>) {
    // The commonest member of an answer, read here without an indirect call.
    if (e.type() == simdjson::dom::element_type::STRING) {
      o->assign(e.get_string().value_unsafe());
      return {};
    }
  }
  const DecodeFn read = fill == Fill::Replace ? self.elem->refill : self.elem->decode;
  return read(*self.elem, e, &*o);
}
template <class X>
bool refill_optional_text(const TypeDesc& self, Scanner& in, void* p) {
  auto& o = *static_cast<std::optional<X>*>(p);
  bool null = false;
  if (!text_read::take_null(in, null)) return false;
  if (null) {
    o.reset();
    return true;
  }
  if (!o) o.emplace();
  return self.elem->refill_text != nullptr && self.elem->refill_text(*self.elem, in, &*o);
}
template <class X>
void reset_optional(const TypeDesc&, void* p) {
  static_cast<std::optional<X>*>(p)->reset();
}
template <class X>
void encode_optional(const TypeDesc& self, Writer& w, const void* p) {
  const auto& o = *static_cast<const std::optional<X>*>(p);
  if (o) {
    self.elem->encode(*self.elem, w, &*o);
  } else {
    w.null();
  }
}
template <class X>
bool empty_optional(const TypeDesc& self, const void* p) {
  const auto& o = *static_cast<const std::optional<X>*>(p);
  if (!o) return true;
  // An optional list or map stands for one that may be absent: empty counts too.
  bool container = self.elem->kind == TypeKind::List || self.elem->kind == TypeKind::Map;
  return container && self.elem->is_empty(*self.elem, &*o);
}

// --- std::vector<X>
template <class X>
Status decode_vector(const TypeDesc& self, simdjson::dom::element e, void* p) {
  auto& v = *static_cast<std::vector<X>*>(p);
  v.clear();
  if (e.is_null()) return {};
  simdjson::dom::array arr;
  if (e.get_array().get(arr) != simdjson::SUCCESS) return fail(unmarshal_type_error(e, self));
  v.reserve(arr.size());
  for (simdjson::dom::element item : arr) {
    if constexpr (std::is_same_v<X, bool>) {
      bool b = false;
      VL_TRY(self.elem->decode(*self.elem, item, &b));
      v.push_back(b);
    } else {
      X& x = v.emplace_back();
      VL_TRY(self.elem->decode(*self.elem, item, &x));
    }
  }
  return {};
}
// Elements already there are read again in place; extra ones are dropped.
template <class X>
Status refill_vector(const TypeDesc& self, simdjson::dom::element e, void* p) {
  auto& v = *static_cast<std::vector<X>*>(p);
  if constexpr (std::is_same_v<X, bool>) {
    return decode_vector<X>(self, e, p);
  } else {
    if (e.is_null()) {
      v.clear();
      return {};
    }
    simdjson::dom::array arr;
    if (e.get_array().get(arr) != simdjson::SUCCESS) return fail(unmarshal_type_error(e, self));
    const size_t n = arr.size();
    if (v.size() > n) v.erase(v.begin() + static_cast<std::ptrdiff_t>(n), v.end());
    v.reserve(n);
    size_t i = 0;
    for (simdjson::dom::element item : arr) {
      X& x = i < v.size() ? v[i] : v.emplace_back();
      VL_TRY(self.elem->refill(*self.elem, item, &x));
      ++i;
    }
    return {};
  }
}
template <class X>
bool refill_vector_text(const TypeDesc& self, Scanner& in, void* p) {
  auto& v = *static_cast<std::vector<X>*>(p);
  bool null = false;
  if (!text_read::take_null(in, null) || (!null && !in.consume('['))) return false;
  size_t n = 0;
  if (!null && !in.consume(']')) {
    if (self.elem->refill_text == nullptr) return false;
    do {
      X& x = n < v.size() ? v[n] : v.emplace_back();
      if (!self.elem->refill_text(*self.elem, in, &x)) return false;
      ++n;
    } while (in.consume(','));
    if (!in.consume(']')) return false;
  }
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(n), v.end());
  return true;
}
template <class X>
void reset_vector(const TypeDesc&, void* p) {
  static_cast<std::vector<X>*>(p)->clear();
}
template <class X>
void encode_vector(const TypeDesc& self, Writer& w, const void* p) {
  const auto& v = *static_cast<const std::vector<X>*>(p);
  w.begin_array();
  for (const X& x : v) self.elem->encode(*self.elem, w, &x);
  w.end_array();
}
template <class X>
bool empty_vector(const TypeDesc&, const void* p) {
  return static_cast<const std::vector<X>*>(p)->empty();
}

// --- std::map<std::string, X>
template <class X>
Status decode_map(const TypeDesc& self, simdjson::dom::element e, void* p) {
  auto& m = *static_cast<std::map<std::string, X>*>(p);
  if (e.is_null()) {
    m.clear();
    return {};
  }
  simdjson::dom::object obj;
  if (e.get_object().get(obj) != simdjson::SUCCESS) return fail(unmarshal_type_error(e, self));
  // Existing entries are kept; each value read replaces its key's entry.
  for (simdjson::dom::key_value_pair kv : obj) {
    X x{};
    VL_TRY(self.elem->decode(*self.elem, kv.value, &x));
    m.insert_or_assign(std::string(kv.key), std::move(x));
  }
  return {};
}
template <class X>
Status refill_map(const TypeDesc& self, simdjson::dom::element e, void* p) {
  static_cast<std::map<std::string, X>*>(p)->clear();
  return decode_map<X>(self, e, p);
}
template <class X>
void reset_map(const TypeDesc&, void* p) {
  static_cast<std::map<std::string, X>*>(p)->clear();
}
template <class X>
void encode_map(const TypeDesc& self, Writer& w, const void* p) {
  const auto& m = *static_cast<const std::map<std::string, X>*>(p);
  w.begin_object();
  for (const auto& [k, x] : m) {
    w.key(k);
    self.elem->encode(*self.elem, w, &x);
  }
  w.end_object();
}
template <class X>
bool empty_map(const TypeDesc&, const void* p) {
  return static_cast<const std::map<std::string, X>*>(p)->empty();
}

// --- custom scalars
template <class T>
Status decode_custom(const TypeDesc& self, simdjson::dom::element e, void* p) {
  auto fn = reinterpret_cast<Status (*)(T&, simdjson::dom::element)>(self.custom_decode);
  return fn(*static_cast<T*>(p), e);
}
template <class T>
Status refill_custom(const TypeDesc& self, simdjson::dom::element e, void* p) {
  *static_cast<T*>(p) = T{};
  return decode_custom<T>(self, e, p);
}
template <class T>
void reset_custom(const TypeDesc&, void* p) {
  *static_cast<T*>(p) = T{};
}
template <class T>
void encode_custom(const TypeDesc& self, Writer& w, const void* p) {
  auto fn = reinterpret_cast<void (*)(const T&, Writer&)>(self.custom_encode);
  fn(*static_cast<const T*>(p), w);
}

template <class T>
bool read_token_custom(const TypeDesc& self, std::string_view raw, UseValueFn use, void* context) {
  auto fn = reinterpret_cast<Status (*)(T&, std::string_view)>(self.custom_read_token);
  T value{};
  if (!fn(value, raw)) return false;
  use(context, &value);
  return true;
}

// A custom scalar from its token's text, as `read_token_custom` takes it:
// a string without escapes, or an integer in its shortest form. A null is
// left to the type's own reading of a parse tree.
template <class T>
bool refill_custom_text(const TypeDesc& self, Scanner& in, void* p) {
  const auto raw = text_read::custom_token(in);
  if (!raw) return false;
  auto fn = reinterpret_cast<Status (*)(T&, std::string_view)>(self.custom_read_token);
  T value{};
  if (!fn(value, *raw)) return false;
  *static_cast<T*>(p) = std::move(value);
  return true;
}

template <class T>
TypeDesc make_type() {
  if constexpr (OptionalOf<T>::kYes) {
    using X = typename OptionalOf<T>::Elem;
    TypeDesc t{TypeKind::Optional,
               {},
               &type_of<X>(),
               nullptr,
               &read_optional<X, Fill::Merge>,
               &read_optional<X, Fill::Replace>,
               &encode_optional<X>,
               &empty_optional<X>,
               &reset_optional<X>};
    t.refill_text = &refill_optional_text<X>;
    return t;
  } else if constexpr (VectorOf<T>::kYes) {
    using X = typename VectorOf<T>::Elem;
    TypeDesc t{TypeKind::List,    {},
               &type_of<X>(),     nullptr,
               &decode_vector<X>, &refill_vector<X>,
               &encode_vector<X>, &empty_vector<X>,
               &reset_vector<X>};
    // A list of booleans is read afresh, never in place.
    if constexpr (!std::is_same_v<X, bool>) t.refill_text = &refill_vector_text<X>;
    return t;
  } else if constexpr (MapOf<T>::kYes) {
    using X = typename MapOf<T>::Elem;
    return {TypeKind::Map, {},           &type_of<X>(), nullptr, &decode_map<X>, &refill_map<X>, &encode_map<X>,
            &empty_map<X>, &reset_map<X>};
  } else if constexpr (DescribedRecord<T>) {
    return record_type(&T::describe);
  } else {
    static_assert(kUnsupportedType<T>, "this type has no JSON description");
  }
}

}  // namespace detail

// The description of T: std::string, bool, int64_t, double, json::Value,
// Timestamp, std::optional<X>, std::vector<X>, std::map<std::string, X>,
// records (`static const RecordDesc& describe()`) and custom scalars
// (`static const TypeDesc& json_type()`).
template <class T>
const TypeDesc& type_of() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, std::string>)
    return string_type();
  else if constexpr (std::is_same_v<U, bool>)
    return bool_type();
  else if constexpr (std::is_same_v<U, int64_t>)
    return int64_type();
  else if constexpr (std::is_same_v<U, double>)
    return double_type();
  else if constexpr (std::is_same_v<U, Value>)
    return value_type();
  else if constexpr (std::is_same_v<U, Timestamp>)
    return timestamp_type();
  else if constexpr (detail::OwnJsonForm<U>)
    return U::json_type();
  else {
    static const TypeDesc kDesc = detail::make_type<U>();
    return kDesc;
  }
}

// A record member read and written under `key`.
template <auto Member>
FieldDesc field(std::string_view key, unsigned opts = NoOpts) {
  using M = typename detail::MemberPointer<decltype(Member)>::Member;
  return FieldDesc{std::string(key), opts, &type_of<M>(), &detail::member_access<Member>};
}

// A member excluded from JSON: never read, written or selected. Its type
// needs no description (it may be a back reference).
template <auto Member>
FieldDesc excluded() {
  return FieldDesc{"-", NoOpts, nullptr, nullptr};
}

// The description of record R: its name (for error texts) and its members
// in declaration order.
template <class R>
RecordDesc record(std::string_view name, std::initializer_list<FieldDesc> fields) {
  return RecordDesc(name, std::vector<FieldDesc>(fields));
}

// A type with its own JSON form. `decode` also receives null elements;
// `encode` writes exactly one JSON value. The value is never left out as
// empty. `name` appears in error texts.
template <class T>
TypeDesc custom_scalar(Status (*decode)(T&, simdjson::dom::element), void (*encode)(const T&, Writer&),
                       std::string_view name = "value") {
  TypeDesc t;
  t.kind = TypeKind::Custom;
  t.name = name;
  t.decode = &detail::decode_custom<T>;
  t.refill = &detail::refill_custom<T>;
  t.encode = &detail::encode_custom<T>;
  t.reset = &detail::reset_custom<T>;
  t.is_empty = &never_empty;
  t.custom_decode = reinterpret_cast<void (*)()>(decode);
  t.custom_encode = reinterpret_cast<void (*)()>(encode);
  return t;
}

// The same, for a type that also reads from the raw text of a scalar token
// (a number, or a string with its quotes and no escapes): `read_token` must
// give the value `decode` gives for an element of that text. Such values
// can then be copied straight from an answer's text to the output.
template <class T>
TypeDesc custom_scalar(Status (*decode)(T&, simdjson::dom::element), void (*encode)(const T&, Writer&),
                       Status (*read_token)(T&, std::string_view), std::string_view name) {
  TypeDesc t = custom_scalar<T>(decode, encode, name);
  t.custom_read_token = reinterpret_cast<void (*)()>(read_token);
  t.read_token = &detail::read_token_custom<T>;
  t.refill_text = &detail::refill_custom_text<T>;
  return t;
}

template <class T>
Ref ref(T& x) {
  static_assert(!std::is_const_v<T>, "ref() needs a writable value");
  return Ref{&type_of<T>(), &x};
}

// A reference through which a value read replaces `x` entirely, as if read
// into a zero value, while reusing the storage `x` holds.
template <class T>
Ref replacing(T& x) {
  Ref r = json::ref(x);
  r.fill = Fill::Replace;
  return r;
}

// Reads `e` into the referenced value, merging or replacing as the
// reference says.
Status decode(simdjson::dom::element e, Ref target);
template <class T>
Status decode(simdjson::dom::element e, T& target) {
  return json::decode(e, json::ref(target));
}

// Writes the referenced value as one JSON value.
void encode(Writer& w, Ref value);
template <class T>
void write(Writer& w, const T& value) {
  json::encode(w, Ref{&type_of<T>(), const_cast<T*>(&value)});
}
// Encodes a value compactly (indent 0) or indented by `indent` spaces.
std::string encode(Ref value, int indent = 0);
template <class T>
std::string encode(const T& value, int indent = 0) {
  std::string out;
  Writer w(out, indent);
  json::write(w, value);
  return out;
}

// The value as a generic JSON value (for GraphQL variables).
Value to_value(Ref value);
template <class T>
Value to_value(const T& value) {
  return json::to_value(Ref{&type_of<T>(), const_cast<T*>(&value)});
}

}  // namespace vl::json
