#pragma once
// A generic JSON value: what input files, variables and log fields hold.
// Numbers keep the exact text they were written with, so a payload read from
// a file is sent on without rounding large integers through a double.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vl::json {

class Value {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object, Raw };
  using Array = std::vector<Value>;
  // Object members in ascending byte order of their keys, as they are written.
  using Object = std::map<std::string, Value, std::less<>>;

  Value() = default;  // null
  // Copying, comparing and freeing walk nested arrays and objects without
  // recursion, so that the deepest input the reader takes cannot exhaust
  // the stack.
  Value(const Value& other);
  Value(Value&&) noexcept = default;
  Value& operator=(const Value& other);
  Value& operator=(Value&&) noexcept = default;
  ~Value();
  static Value null() { return {}; }
  static Value boolean(bool b);
  // `text` must be a valid JSON number literal.
  static Value number(std::string text);
  static Value integer(int64_t n);
  static Value string(std::string s);
  static Value make_array(Array items = {});
  static Value make_object(Object members = {});
  // Already-encoded JSON text, written verbatim: a record keeps the member
  // order of its declaration when it travels as a variable.
  static Value raw(std::string json_text);

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(data_.index()); }
  [[nodiscard]] bool is_null() const { return kind() == Kind::Null; }
  [[nodiscard]] bool is_object() const { return kind() == Kind::Object; }
  [[nodiscard]] bool is_array() const { return kind() == Kind::Array; }
  [[nodiscard]] bool is_string() const { return kind() == Kind::String; }

  [[nodiscard]] bool as_bool() const { return std::get<bool>(data_); }
  [[nodiscard]] const std::string& number_text() const { return std::get<NumberText>(data_).text; }
  [[nodiscard]] const std::string& raw_text() const { return std::get<RawText>(data_).text; }
  [[nodiscard]] const std::string& as_string() const { return std::get<std::string>(data_); }
  [[nodiscard]] const Array& as_array() const { return std::get<Array>(data_); }
  [[nodiscard]] Array& as_array() { return std::get<Array>(data_); }
  [[nodiscard]] const Object& as_object() const { return std::get<Object>(data_); }
  [[nodiscard]] Object& as_object() { return std::get<Object>(data_); }

  // Object member lookup; nullptr when absent or when this is not an object.
  [[nodiscard]] const Value* find(std::string_view key) const;
  // Sets an object member (this must be an object).
  void set(std::string key, Value v);

  friend bool operator==(const Value& a, const Value& b);

 private:
  struct NumberText {
    std::string text;
    friend bool operator==(const NumberText&, const NumberText&) = default;
  };
  // Moves the members of an array or object that have members of their own
  // to `out`, then empties this one.
  void take_nested(std::vector<Value>& out);

  struct RawText {
    std::string text;
    friend bool operator==(const RawText&, const RawText&) = default;
  };
  std::variant<std::monostate, bool, NumberText, std::string, Array, Object, RawText> data_;
};

}  // namespace vl::json
