#include "platform/json/type_error.hpp"

#include "platform/text/utf8.hpp"

namespace vl::json {

Error unmarshal_type_error(Token got, const TypeDesc& want) {
  return unmarshal_type_error(std::string(kind_name(got)), want);
}

// `got` may quote the value read (a number's text), which comes from an
// answer: it is shown escaped, as are the keys of a path.
Error unmarshal_type_error(std::string got, const TypeDesc& want) {
  return Error(std::make_shared<UnmarshalTypeError>(text::printable_text(got), type_name(want), std::string()));
}

Error unmarshal_type_error(Token got, std::string want) {
  return Error(std::make_shared<UnmarshalTypeError>(std::string(kind_name(got)), std::move(want), std::string()));
}

Error in_field(Error e, std::string_view key) {
  const auto* te = e.as<UnmarshalTypeError>();
  if (te == nullptr) return e;
  std::string path = text::printable_text(key);
  if (!te->path().empty()) path += "." + te->path();
  return Error(std::make_shared<UnmarshalTypeError>(te->got(), te->type(), std::move(path)));
}

}  // namespace vl::json
