#pragma once
// Numbers as text for the JSON and HCL forms.

#include <string>

namespace vl::settings {

// The shortest text that reads back as the same finite double ("1000",
// "0.5", "1e+300"), with a digit after any decimal point.
std::string shortest_number(double value);

}  // namespace vl::settings
