#pragma once
// Values behind flags: the interface for custom-typed flags and the built-in
// string, boolean and string-list values.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"

namespace vl::cmdline {

// What a shell's completion offers for a flag's value.
struct ValueCompletion {
  enum class Kind {
    Anything,  // nothing known: the shell's default (file names)
    Words,     // one of `words`; a word ending in '_' is a prefix of values
    Files,     // a file name
  };
  Kind kind = Kind::Anything;
  std::vector<std::string> words;
  // A comma-separated list: the item after the last comma is completed.
  bool list = false;

  static ValueCompletion of(std::vector<std::string> words) { return {Kind::Words, std::move(words), false}; }
  static ValueCompletion list_of(std::vector<std::string> words) { return {Kind::Words, std::move(words), true}; }
  static ValueCompletion file() { return {Kind::Files, {}, false}; }
};

// A flag's value. `Set` is called each time the flag is met on the command
// line; `String` gives the text form (taken once at definition as the
// default shown in help); `Type` names the value in help lines.
class FlagValue {
 public:
  virtual ~FlagValue();
  virtual vl::Status Set(std::string_view text) = 0;
  [[nodiscard]] virtual std::string string() const = 0;
  [[nodiscard]] virtual std::string Type() const = 0;
  // A boolean flag needs no value: the bare flag means "true".
  [[nodiscard]] virtual bool is_bool_flag() const { return false; }
  // Whether giving the flag again adds to its value rather than replacing it.
  [[nodiscard]] virtual bool is_repeatable() const { return false; }
  // The values a value of this type can take, as far as it knows them.
  [[nodiscard]] virtual ValueCompletion completion() const { return {}; }
};

class StringValue : public FlagValue {
 public:
  explicit StringValue(std::string def) : value_(std::move(def)) {}
  vl::Status Set(std::string_view text) override;
  [[nodiscard]] std::string string() const override { return value_; }
  [[nodiscard]] std::string Type() const override { return "string"; }
  [[nodiscard]] const std::string* get() const { return &value_; }

 private:
  std::string value_;
};

// Accepts 1, t, T, TRUE, true, True and 0, f, F, FALSE, false, False.
class BoolValue : public FlagValue {
 public:
  explicit BoolValue(bool def) : value_(def) {}
  vl::Status Set(std::string_view text) override;
  [[nodiscard]] std::string string() const override { return value_ ? "true" : "false"; }
  [[nodiscard]] std::string Type() const override { return "bool"; }
  [[nodiscard]] bool is_bool_flag() const override { return true; }
  [[nodiscard]] const bool* get() const { return &value_; }

 private:
  bool value_;
};

// A list of texts given as comma-separated records. The first occurrence on
// the command line replaces the default; later ones append.
class StringSliceValue : public FlagValue {
 public:
  explicit StringSliceValue(std::vector<std::string> def) : value_(std::move(def)) {}
  vl::Status Set(std::string_view text) override;
  // "[a,b,c]": the items as one comma-separated record in brackets.
  [[nodiscard]] std::string string() const override;
  [[nodiscard]] std::string Type() const override { return "strings"; }
  [[nodiscard]] bool is_repeatable() const override { return true; }
  [[nodiscard]] const std::vector<std::string>* get() const { return &value_; }

 private:
  std::vector<std::string> value_;
  bool set_before_ = false;
};

}  // namespace vl::cmdline
