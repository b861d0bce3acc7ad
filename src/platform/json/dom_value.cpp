#include "platform/json/dom_value.hpp"

#include "platform/json/spelling.hpp"

namespace vl::json {

std::string raw_text(simdjson::dom::element e) {
  // A text whose escapes stand for digits keeps them, so that it never
  // reads as the number it spells.
  if (const std::string* spelled = escaped_number_spelling(e)) return *spelled;
  // Fractions keep a point or an exponent ("30.0"), so they never read as integers.
  return simdjson::minify(e);
}

Value element_value(simdjson::dom::element e) {
  switch (e.type()) {
    case simdjson::dom::element_type::NULL_VALUE:
      return Value::null();
    case simdjson::dom::element_type::BOOL:
      return Value::boolean(bool(e.get_bool().value_unsafe()));
    case simdjson::dom::element_type::STRING:
      return Value::string(std::string(e.get_string().value_unsafe()));
    case simdjson::dom::element_type::ARRAY: {
      simdjson::dom::array arr = e.get_array().value_unsafe();
      Value::Array items;
      items.reserve(arr.size());
      for (simdjson::dom::element item : arr) items.push_back(element_value(item));
      return Value::make_array(std::move(items));
    }
    case simdjson::dom::element_type::OBJECT: {
      simdjson::dom::object members = e.get_object().value_unsafe();
      Value obj = Value::make_object();
      for (simdjson::dom::key_value_pair kv : members) {
        obj.set(std::string(kv.key), element_value(kv.value));
      }
      return obj;
    }
    default:
      return Value::number(raw_text(e));
  }
}

}  // namespace vl::json
