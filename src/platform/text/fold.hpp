#pragma once
// Comparing names without regard to ASCII case, as JSON keys and header
// names are matched.

#include <string_view>

namespace vl::text {

bool equal_fold_ascii(std::string_view a, std::string_view b);

}  // namespace vl::text
