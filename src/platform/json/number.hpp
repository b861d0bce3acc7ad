#pragma once
// Number texts as the program writes them.

#include <string>

namespace vl::json {

// The shortest text that reads back as `d`: plain decimal, with an
// exponent only below 1e-6 or from 1e21 on ("1e-7", "1e+21"). Not-a-number
// and infinities have no JSON form: they give "null".
std::string format_double(double d);

}  // namespace vl::json
