#pragma once
// A generic JSON value: what input files, variables and log fields hold.
// Numbers keep the exact text they were written with, so a payload read from
// a file is sent on without rounding large integers through a double.
//
// A value is one machine word, so that a file's value takes a small multiple
// of the file's size: null, booleans, empty arrays and objects, and numbers
// and texts of up to seven bytes are held in the word itself; anything else
// lives in one block that every copy shares. Copying a value counts a
// reference; changing one whose block is shared first gives it a block of
// its own (its members are shared again, not copied).

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vl::json {

class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object, Raw };
  // What make_array and make_object take.
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value, std::less<>>;

  class Key;
  struct Member;
  class Items;
  class ItemsEditor;
  class Members;
  class Builder;

  Value() = default;  // null
  Value(const Value& other) noexcept;
  Value(Value&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
  Value& operator=(const Value& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  // Freeing walks nested arrays and objects without recursion, so that the
  // deepest input the reader takes cannot exhaust the stack.
  ~Value();
  static Value null() { return {}; }
  static Value boolean(bool b);
  // `text` must be a valid JSON number literal.
  static Value number(std::string_view text);
  static Value integer(int64_t n);
  static Value string(std::string_view s);
  static Value make_array(Array items = {});
  static Value make_object(Object members = {});
  // Already-encoded JSON text, written verbatim: a record keeps the member
  // order of its declaration when it travels as a variable.
  static Value raw(std::string_view json_text);

  [[nodiscard]] Kind kind() const;
  [[nodiscard]] bool is_null() const { return bits_ == 0; }
  [[nodiscard]] bool is_object() const { return kind() == Kind::Object; }
  [[nodiscard]] bool is_array() const { return kind() == Kind::Array; }
  [[nodiscard]] bool is_string() const { return kind() == Kind::String; }

  // Each of these gives the empty form (false, "", no elements) for a value
  // of another kind.
  [[nodiscard]] bool as_bool() const;
  [[nodiscard]] std::string_view number_text() const { return text_of(Kind::Number); }
  [[nodiscard]] std::string_view raw_text() const { return text_of(Kind::Raw); }
  [[nodiscard]] std::string_view as_string() const { return text_of(Kind::String); }
  [[nodiscard]] Items as_array() const;
  // The elements to change; makes this an array if it is not one.
  [[nodiscard]] ItemsEditor as_array();
  // The members in ascending byte order of their keys, as they are written.
  [[nodiscard]] Members as_object() const;

  // Object member lookup; nullptr when absent or when this is not an object.
  [[nodiscard]] const Value* find(std::string_view key) const;
  // Sets an object member; makes this an object if it is not one.
  void set(std::string_view key, Value v);

  friend bool operator==(const Value& a, const Value& b);

 private:
  struct Block;
  friend class Builder;

  explicit Value(uintptr_t bits) : bits_(bits) {}
  explicit Value(Block* b) : bits_(reinterpret_cast<uintptr_t>(b)) {}
  static Value text_value(Kind kind, std::string_view text);
  [[nodiscard]] std::string_view text_of(Kind kind) const;
  [[nodiscard]] std::string_view text() const;
  [[nodiscard]] Block* block() const;
  // Gives this value a block of its own of `kind` (an array or an object;
  // a value of another kind is replaced by an empty one), with room for at
  // least `room` more elements or members.
  Block* own_container(Kind kind, size_t room);
  // Gives back the room beyond the elements or members.
  void shrink();
  static Block* new_container(Kind kind, size_t capacity);
  // Drops one reference; the last one frees the block and, in turn, the
  // blocks only it referred to, in a loop rather than by recursion.
  static void release(Block* b);

  uintptr_t bits_ = 0;
};

// An object member's key.
class Value::Key {
 public:
  explicit Key(std::string_view text) : text_(Value::string(text)) {}
  [[nodiscard]] std::string_view text() const { return text_.as_string(); }
  operator std::string_view() const { return text(); }  // NOLINT: a key reads as its text
  friend bool operator==(const Key& a, const Key& b) { return a.text() == b.text(); }

 private:
  friend class Value;
  Value text_;
};

struct Value::Member {
  Key first;
  Value second;
};

// The elements of an array, to read; valid while the array is not changed.
class Value::Items {
 public:
  Items(const Value* data, size_t size) : data_(data), size_(size) {}
  [[nodiscard]] const Value* begin() const { return data_; }
  [[nodiscard]] const Value* end() const { return data_ + size_; }
  [[nodiscard]] size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  const Value& operator[](size_t i) const { return data_[i]; }

 private:
  const Value* data_;
  size_t size_;
};

// The elements of an array that has a block of its own, to change.
class Value::ItemsEditor {
 public:
  explicit ItemsEditor(Value& array) : array_(array) {}
  void push_back(Value v);
  [[nodiscard]] size_t size() const { return static_cast<const Value&>(array_).as_array().size(); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] Value* begin() const;
  [[nodiscard]] Value* end() const { return begin() + size(); }
  Value& operator[](size_t i) const { return begin()[i]; }

 private:
  Value& array_;
};

// The members of an object, to read; valid while the object is not changed.
class Value::Members {
 public:
  Members(const Member* data, size_t size) : data_(data), size_(size) {}
  [[nodiscard]] const Member* begin() const { return data_; }
  [[nodiscard]] const Member* end() const { return data_ + size_; }
  [[nodiscard]] size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }

 private:
  const Member* data_;
  size_t size_;
};

// How the readers of this module build containers: from the elements or
// members read (moved from, into a block of just their size), or, for a
// large one, by appending to a block that grows in place. Members are taken
// in the order read and put in key order, of equal keys the last winning,
// when the object is made or finished; a finished array gives back the room
// beyond its elements.
class Value::Builder {
 public:
  static Value array_of(std::span<Value> items);
  static Value object_of(std::span<Member> members);
  static void append_member(Value& object, Member member);
  static void finish_object(Value& object);
  static void finish_array(Value& array);
};

}  // namespace vl::json
