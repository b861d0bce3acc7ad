#pragma once
// Type descriptions that drive the record codec: one description per C++
// type tells how to read it from the JSON reader, how to write it and
// which members a GraphQL selection asks for. Descriptions are built once
// (function-local statics) and never change.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/text/equal.hpp"

namespace vl::json {

class Reader;
class Writer;
struct TypeDesc;
struct RecordDesc;

// Options of a record member.
enum FieldOpts : unsigned { NoOpts = 0, OmitEmpty = 1 };

// A list that can be absent (written null) as well as empty (written []).
template <class T>
using List = std::optional<std::vector<T>>;
// A map that can be absent (written null) as well as empty (written {});
// written with its keys in ascending byte order.
template <class T>
using Map = std::optional<std::map<std::string, T>>;

enum class TypeKind : uint8_t {
  String,
  Bool,
  Int64,
  Double,
  Value,     // a generic json::Value, read and written as is
  Optional,  // std::optional<elem>
  List,      // std::vector<elem>
  Map,       // std::map<std::string, elem>
  Record,    // a type with `static const RecordDesc& describe()`
  Custom,    // a type with its own JSON form (`static const TypeDesc& json_type()`)
};

// Reads the value that comes next in `in` into the object at `target`,
// whose type this description is.
using DecodeFn = Status (*)(const TypeDesc& self, Reader& in, void* target);
using EncodeFn = void (*)(const TypeDesc& self, Writer& w, const void* value);
// Sets the object at `target` to its type's zero value.
using ResetFn = void (*)(const TypeDesc& self, void* target);
// Does the value count as empty for OmitEmpty?
using EmptyFn = bool (*)(const TypeDesc& self, const void* value);
// Receives the elements of a list one at a time, as they are read.
class ElementUse {
 public:
  virtual ~ElementUse() = default;
  // The list begins, or is null: elements handed on before (of the same
  // key read earlier) are then void, as the last reading of a key wins.
  virtual Status restart(bool null) = 0;
  // One element, a value of the list's element type, valid during the call.
  virtual Status use(const void* element) = 0;
};

// List: reads the list that comes next one element at a time through the
// list at `list`, which never holds more than the element being handed to
// `use` (see decode_elements).
using EachFn = Status (*)(const TypeDesc& self, Reader& in, void* list, ElementUse& use);

struct TypeDesc {
  TypeKind kind = TypeKind::Value;
  // The name used in error texts for scalars, records are named by their
  // RecordDesc; custom scalars by the name given to custom_scalar().
  std::string_view name;
  const TypeDesc* elem = nullptr;           // Optional, List, Map
  const RecordDesc& (*record)() = nullptr;  // Record; resolved on use so records may refer to each other
  DecodeFn decode = nullptr;
  EncodeFn encode = nullptr;
  EmptyFn is_empty = nullptr;
  ResetFn reset = nullptr;
  EachFn each = nullptr;              // List
  void (*custom_decode)() = nullptr;  // Custom: the type's own functions, type-erased
  void (*custom_encode)() = nullptr;
};

// One member of a record.
struct FieldDesc {
  std::string key;  // JSON key; "-" for a member excluded from JSON
  unsigned opts = NoOpts;
  const TypeDesc* type = nullptr;           // nullptr for an excluded member
  void* (*member)(void* record) = nullptr;  // address of the member inside a record
  std::string quoted_key;                   // `key` as written, filled in by RecordDesc

  [[nodiscard]] bool excluded() const { return key == "-"; }
  // Read, written and selected: described and not excluded.
  [[nodiscard]] bool in_json() const { return type != nullptr && !excluded(); }
  [[nodiscard]] bool omit_empty() const { return (opts & OmitEmpty) != 0; }
  [[nodiscard]] const void* member_of(const void* record) const { return member(const_cast<void*>(record)); }
};

// A record: its name and its members in declaration order, with a key
// lookup table built once.
struct RecordDesc {
  RecordDesc(std::string_view name, std::vector<FieldDesc> fields);

  std::string name;
  std::vector<FieldDesc> fields;

  // Index into `fields` of the member read from `key`: exact match first,
  // else ASCII case-insensitive; -1 when none. `hint` is the lookup slot
  // after the previous match (answers usually list members in order);
  // it is updated.
  [[nodiscard]] int find(std::string_view key, size_t& hint) const {
    // Answers list members in the order they were asked for: the slot
    // after the previous match is nearly always the one.
    if (hint < readable_.size()) {
      const uint32_t index = readable_[hint];
      if (text::equal_short(fields[index].key, key)) {
        ++hint;
        return static_cast<int>(index);
      }
    }
    return search(key, hint);
  }

 private:
  [[nodiscard]] int search(std::string_view key, size_t& hint) const;
  // Keys of members the record does not describe are common (a service
  // may send more than was asked for): most are told apart at once by
  // their length and first letter, without regard to case.
  [[nodiscard]] bool may_name(std::string_view key) const;
  static size_t first_slot(std::string_view key);

  std::vector<uint32_t> readable_;  // indices of the members that are read (not excluded)
  // For each slot of a key's first letter, a bit for each length of a
  // member's key that begins so (lengths from 63 on share the last bit).
  std::array<uint64_t, 64> lengths_by_first_{};
};

// A type-erased reference to a value and its description.
struct Ref {
  const TypeDesc* type;
  void* ptr;
};

// The type's name as error texts show it ("int64", "[]Hook", "map[string]bool").
std::string type_name(const TypeDesc& t);

}  // namespace vl::json
