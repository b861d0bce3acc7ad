#pragma once
// Making the error for JSON that has the wrong type for the member it is
// read into (UnmarshalTypeError, declared with the other error kinds).

#include <string>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/json/desc.hpp"
#include "platform/json/reader.hpp"

namespace vl::json {

// The error for reading a value of kind `got` into a value of type `want`.
Error unmarshal_type_error(Token got, const TypeDesc& want);
// Same with the JSON value described in words ("number 1e3").
Error unmarshal_type_error(std::string got, const TypeDesc& want);
// Same with the target type described in words.
Error unmarshal_type_error(Token got, std::string want);
// Puts member `key` in front of the path of a type error; other errors are
// returned unchanged.
Error in_field(Error e, std::string_view key);

}  // namespace vl::json
