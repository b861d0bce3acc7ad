#pragma once
// The error for JSON that has the wrong type for the member it is read into,
// as in `json: cannot unmarshal string into field "allow_reboot" of type bool`.

#include <string>
#include <string_view>

#include <simdjson.h>

#include "platform/base/error.hpp"
#include "platform/json/desc.hpp"

namespace vl::json {

class UnmarshalTypeError : public ErrorBody {
 public:
  // `got` describes the JSON value ("string", "number 1.5"); `path` is the
  // dotted member path, empty for the top-level value.
  UnmarshalTypeError(std::string got, std::string type, std::string path)
      : got_(std::move(got)), type_(std::move(type)), path_(std::move(path)) {}
  [[nodiscard]] std::string text() const override;
  [[nodiscard]] const std::string& got() const { return got_; }
  [[nodiscard]] const std::string& type() const { return type_; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string got_;
  std::string type_;
  std::string path_;
};

// The error for reading `got` into a value of type `want`.
Error unmarshal_type_error(simdjson::dom::element got, const TypeDesc& want);
// Same with the JSON value described in words ("number 1e3").
Error unmarshal_type_error(std::string got, const TypeDesc& want);
// Same with the target type described in words.
Error unmarshal_type_error(simdjson::dom::element got, std::string want);
// Puts member `key` in front of the path of a type error; other errors are
// returned unchanged.
Error in_field(Error e, std::string_view key);

}  // namespace vl::json
