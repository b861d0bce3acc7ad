#pragma once
// The record codec: reads JSON into C++ records and writes them back,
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
// or a time stamp. A value is read from the JSON reader as it goes, with no
// tree of the text in between; a list can be read one element at a time
// (`decode_elements`), so memory follows one element, not the list.
//
// Also here: the descriptions of the built-in types, and the error for a
// JSON value of the wrong type for its member.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/json/desc.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/json/value.hpp"
#include "platform/json/writer.hpp"

namespace vl::json {

// Making the error for JSON that has the wrong type for the member it is
// read into (UnmarshalTypeError, declared with the other error kinds).

// The error for reading a value of kind `got` into a value of type `want`.
Error unmarshal_type_error(Token got, const TypeDesc& want);
// Same with the JSON value described in words ("number 1e3").
Error unmarshal_type_error(std::string got, const TypeDesc& want);
// Same with the target type described in words.
Error unmarshal_type_error(Token got, std::string want);
// Puts member `key` in front of the path of a type error; other errors are
// returned unchanged.
Error in_field(Error e, std::string_view key);

// Descriptions of the built-in scalar types and of records.
const TypeDesc& string_type();
const TypeDesc& bool_type();
const TypeDesc& int64_type();
const TypeDesc& double_type();
const TypeDesc& value_type();
const TypeDesc& timestamp_type();

// The description of a record type whose members `describe` lists; it is
// not called before the first use.
TypeDesc record_type(const RecordDesc& (*describe)());

// Reads the object that comes next in `in` into the record at `p`; null
// leaves it as it is. With `use`, the member list at `list` is read one
// element at a time (see decode_elements).
Status read_record(const RecordDesc& rd, Reader& in, void* p, const void* list = nullptr, ElementUse* use = nullptr);

// For types that are never left out by OmitEmpty.
bool never_empty(const TypeDesc& self, const void* value);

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
// when absent.
template <class X>
Status decode_optional(const TypeDesc& self, Reader& in, void* p) {
  auto& o = *static_cast<std::optional<X>*>(p);
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) {
    o.reset();
    return in.null();
  }
  if (!o) o.emplace();
  if constexpr (std::is_same_v<X, std::string>) {
    // The commonest member of an answer, read here without an indirect call.
    if (t == Token::String) return in.string_into(*o);
  }
  return self.elem->decode(*self.elem, in, &*o);
}
// An optional list read one element at a time: null makes it absent.
template <class X>
Status each_of_optional(const TypeDesc& self, Reader& in, void* p, ElementUse& use) {
  auto& o = *static_cast<std::optional<X>*>(p);
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) {
    o.reset();
    VL_TRY(in.null());
    return use.restart(true);
  }
  if (!o) o.emplace();
  return self.elem->each(*self.elem, in, &*o, use);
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
// Opens the list that comes next: false when it is null (and read).
inline Result<bool> open_list(const TypeDesc& self, Reader& in) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) {
    VL_TRY(in.null());
    return false;
  }
  if (t != Token::Array) return fail(unmarshal_type_error(t, self));
  VL_TRY(in.begin_array());
  return true;
}

template <class X>
Status decode_vector(const TypeDesc& self, Reader& in, void* p) {
  auto& v = *static_cast<std::vector<X>*>(p);
  v.clear();
  VL_TRY_ASSIGN(const bool open, open_list(self, in));
  if (!open) return {};
  for (;;) {
    VL_TRY_ASSIGN(const bool more, in.next_element());
    if (!more) return {};
    if constexpr (std::is_same_v<X, bool>) {
      bool b = false;
      VL_TRY(self.elem->decode(*self.elem, in, &b));
      v.push_back(b);
    } else {
      VL_TRY(self.elem->decode(*self.elem, in, &v.emplace_back()));
    }
  }
}
// Each element is read into a fresh one, the list's only element while it
// is handed on.
template <class X>
Status each_of_vector(const TypeDesc& self, Reader& in, void* p, ElementUse& use) {
  auto& v = *static_cast<std::vector<X>*>(p);
  v.clear();
  VL_TRY_ASSIGN(const bool open, open_list(self, in));
  VL_TRY(use.restart(!open));
  if (!open) return {};
  for (;;) {
    VL_TRY_ASSIGN(const bool more, in.next_element());
    if (!more) return {};
    X x{};
    VL_TRY(self.elem->decode(*self.elem, in, &x));
    VL_TRY(use.use(&x));
  }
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
Status decode_map(const TypeDesc& self, Reader& in, void* p) {
  auto& m = *static_cast<std::map<std::string, X>*>(p);
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) {
    m.clear();
    return in.null();
  }
  if (t != Token::Object) return fail(unmarshal_type_error(t, self));
  VL_TRY(in.begin_object());
  // Existing entries are kept; each value read replaces its key's entry.
  std::string_view key;
  for (;;) {
    VL_TRY_ASSIGN(const bool more, in.next_member(key));
    if (!more) return {};
    std::string k(key);
    X x{};
    VL_TRY(self.elem->decode(*self.elem, in, &x));
    m.insert_or_assign(std::move(k), std::move(x));
  }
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
Status decode_custom(const TypeDesc& self, Reader& in, void* p) {
  auto fn = reinterpret_cast<Status (*)(T&, Reader&)>(self.custom_decode);
  return fn(*static_cast<T*>(p), in);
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
TypeDesc make_type() {
  if constexpr (OptionalOf<T>::kYes) {
    using X = typename OptionalOf<T>::Elem;
    TypeDesc t{
        TypeKind::Optional, {}, &type_of<X>(), nullptr, &decode_optional<X>, &encode_optional<X>, &empty_optional<X>,
        &reset_optional<X>};
    if constexpr (VectorOf<X>::kYes) t.each = &each_of_optional<X>;
    return t;
  } else if constexpr (VectorOf<T>::kYes) {
    using X = typename VectorOf<T>::Elem;
    return {TypeKind::List,    {},
            &type_of<X>(),     nullptr,
            &decode_vector<X>, &encode_vector<X>,
            &empty_vector<X>,  &reset_vector<X>,
            &each_of_vector<X>};
  } else if constexpr (MapOf<T>::kYes) {
    using X = typename MapOf<T>::Elem;
    return {TypeKind::Map, {}, &type_of<X>(), nullptr, &decode_map<X>, &encode_map<X>, &empty_map<X>, &reset_map<X>};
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

// A type with its own JSON form. `decode` reads the value that comes next
// from the reader, whatever its kind (null too); `encode` writes exactly
// one JSON value. The value is never left out as empty. `name` appears in
// error texts.
template <class T>
TypeDesc custom_scalar(Status (*decode)(T&, Reader&), void (*encode)(const T&, Writer&),
                       std::string_view name = "value") {
  TypeDesc t;
  t.kind = TypeKind::Custom;
  t.name = name;
  t.decode = &detail::decode_custom<T>;
  t.encode = &detail::encode_custom<T>;
  t.reset = &detail::reset_custom<T>;
  t.is_empty = &never_empty;
  t.custom_decode = reinterpret_cast<void (*)()>(decode);
  t.custom_encode = reinterpret_cast<void (*)()>(encode);
  return t;
}

template <class T>
Ref ref(T& x) {
  static_assert(!std::is_const_v<T>, "ref() needs a writable value");
  return Ref{&type_of<T>(), &x};
}

// Reads the value that comes next in `in` into the referenced value:
// members absent or null keep what they held (a merging read).
Status decode(Reader& in, Ref target);
template <class T>
Status decode(Reader& in, T& target) {
  return json::decode(in, json::ref(target));
}
// Reads the first JSON value of `text` into the referenced value, as an
// answer's is read: the text after it is ignored, and a fault anywhere in
// the value wins over a member of the wrong type.
Status decode(std::string_view text, Ref target, size_t max_depth = kMaxNestingDepth);
template <class T>
Status decode(std::string_view text, T& target) {
  return json::decode(text, json::ref(target));
}

// Reads the value that comes next into `target` as decode() does, except
// that the list at `list`, which is `target` itself or a member of the
// record `target`, never holds more than one element: each is read into a
// fresh value, handed to `use` and dropped.
Status decode_elements(Reader& in, Ref target, const void* list, ElementUse& use);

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
