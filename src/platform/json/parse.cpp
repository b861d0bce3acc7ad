/*
 * Builds a value by running one Reader over the whole text, and turns a syntax error's offset into
 * a line and column.
 */
#include "platform/json/parse.hpp"

#include <string>

#include "platform/text/position.hpp"

namespace vl::json {

Result<Value> parse(std::string_view text) {
  Reader in(text);
  VL_TRY_ASSIGN(Value v, in.value());
  // value() stops right after the first value, so without this step "1 2" would read as 1.
  VL_TRY(in.expect_end());
  return v;
}

Error with_position(const Error& err, std::string_view text) {
  const auto* syntax = err.as<SyntaxError>();
  // Text that ends too early gives a SyntaxError without an offset, so there is no place to name.
  if (syntax == nullptr || !syntax->offset()) return err;
  const text::TextPosition at = text::position_of(text, *syntax->offset());
  return wrap_error(syntax->text() + " at line " + std::to_string(at.line) + ", column " + std::to_string(at.column),
                    err);
}

}  // namespace vl::json
