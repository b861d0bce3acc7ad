#pragma once
// Values behind flags: the interface for custom-typed flags and the built-in
// string, boolean and string-list values.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"

namespace vl::cmdline {

// A flag's value. `Set` is called each time the flag is met on the command
// line; `String` gives the text form (taken once at definition as the
// default shown in help); `Type` names the value in help lines.
class FlagValue {
 public:
  virtual ~FlagValue();
  virtual vl::Status Set(std::string_view text) = 0;
  [[nodiscard]] virtual std::string String() const = 0;
  [[nodiscard]] virtual std::string Type() const = 0;
  // A boolean flag needs no value: the bare flag means "true".
  [[nodiscard]] virtual bool IsBoolFlag() const { return false; }
};

class StringValue : public FlagValue {
 public:
  explicit StringValue(std::string def) : value_(std::move(def)) {}
  vl::Status Set(std::string_view text) override;
  [[nodiscard]] std::string String() const override { return value_; }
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
  [[nodiscard]] std::string String() const override { return value_ ? "true" : "false"; }
  [[nodiscard]] std::string Type() const override { return "bool"; }
  [[nodiscard]] bool IsBoolFlag() const override { return true; }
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
  [[nodiscard]] std::string String() const override;
  [[nodiscard]] std::string Type() const override { return "strings"; }
  [[nodiscard]] const std::vector<std::string>* get() const { return &value_; }

 private:
  std::vector<std::string> value_;
  bool set_before_ = false;
};

}  // namespace vl::cmdline
