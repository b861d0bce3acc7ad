#pragma once
// What an unquoted YAML scalar denotes. Reading keeps every scalar as text;
// the writers need the type to keep a hand-written number a number in JSON,
// TOML and HCL, and to quote texts that a YAML reader would not take as text.
// Also the shortest number texts the JSON and HCL forms write.

#include <cstdint>
#include <string>
#include <string_view>

namespace vl::settings {

enum class ScalarType { Null, Bool, Int, Float, String };

// The value of a plain scalar under the YAML 1.2 core schema.
struct PlainValue {
  ScalarType type = ScalarType::String;
  bool boolean = false;
  std::int64_t integer = 0;
  double real = 0;  // may be infinite or NaN (.inf, .nan)
};

// Interprets a plain scalar under the YAML 1.2 core schema: null, booleans,
// decimal/0o/0x integers (larger than 64 bits: a float), floats, .inf, .nan.
PlainValue interpret_plain(std::string_view text);

// Would some YAML reader (1.1 or 1.2) take this text, written plain, as
// something other than a string? Such texts are written quoted. Errs on the
// side of quoting (any number-like or date-like text).
bool reads_as_non_string(std::string_view text);

// A scalar as JSON and HCL write it: null, booleans, integers and finite
// floats as such; a quoted scalar and any other text through `quote`.
std::string typed_scalar_text(std::string_view text, bool quoted, std::string (*quote)(std::string_view));

// Numbers as text for the JSON and HCL forms.

// The shortest text that reads back as the same finite double ("1000",
// "0.5", "1e+300"), with a digit after any decimal point.
std::string shortest_number(double value);

}  // namespace vl::settings
