#pragma once
// Conversions of parsed (simdjson DOM) elements.

#include <string>

#include <simdjson.h>

#include "platform/json/value.hpp"

namespace vl::json {

// The element's JSON text: strings quoted and escaped, integers exact,
// fractions in their shortest form with a point or an exponent ("30.0",
// "1e+300"; the original spelling is not kept), except that a string of an
// answer whose escapes stand for digits or signs keeps its spelling
// ("3\u0030"), so that it cannot pass for a number.
std::string raw_text(simdjson::dom::element e);

// The element as a generic value; integers keep their exact digits.
Value element_value(simdjson::dom::element e);

}  // namespace vl::json
