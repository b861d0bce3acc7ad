/*
 * Builds errors that name the JSON kind found, the type wanted and a member path. The path starts
 * empty, and in_field puts one key in front per call, so it grows from the innermost member
 * outwards.
 */
#include "platform/json/type_error.hpp"

namespace vl::json {

std::string_view kind_name(simdjson::dom::element e) {
  switch (e.type()) {
    case simdjson::dom::element_type::ARRAY:
      return "array";
    case simdjson::dom::element_type::OBJECT:
      return "object";
    case simdjson::dom::element_type::STRING:
      return "string";
    case simdjson::dom::element_type::BOOL:
      return "bool";
    case simdjson::dom::element_type::NULL_VALUE:
      return "null";
    // simdjson has separate types for signed, unsigned and double numbers; they all end up here.
    default:
      return "number";
  }
}

Error unmarshal_type_error(simdjson::dom::element got, const TypeDesc& want) {
  return unmarshal_type_error(std::string(kind_name(got)), want);
}

Error unmarshal_type_error(std::string got, const TypeDesc& want) {
  return Error(std::make_shared<UnmarshalTypeError>(std::move(got), type_name(want), std::string()));
}

Error unmarshal_type_error(simdjson::dom::element got, std::string want) {
  return Error(std::make_shared<UnmarshalTypeError>(std::string(kind_name(got)), std::move(want), std::string()));
}

// With key "a", a path "b" becomes "a.b" and an empty path just "a", without a dot.
Error in_field(Error e, std::string_view key) {
  const auto* te = e.as<UnmarshalTypeError>();
  if (te == nullptr) return e;
  std::string path(key);
  if (!te->path().empty()) path += "." + te->path();
  return Error(std::make_shared<UnmarshalTypeError>(te->got(), te->type(), std::move(path)));
}

}  // namespace vl::json
