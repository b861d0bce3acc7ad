/*
 * Pins the text `format_double` gives at its format boundaries and checks that `strtod` turns such
 * text back into the same double.
 */
#include "platform/json/number.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vl::json {
namespace {

TEST(FormatDouble, ShortestTextWithExponentOnlyForTinyAndHugeValues) {
  // Plain digits run from 0.000001 up to 1e20; 1e-7 and 1e21 switch to an exponent. JSON has no
  // NaN or infinity, so both become null.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {100.0, "100"},
      {123456789.0, "123456789"},
      {0.000001, "0.000001"},
      {0.0000001, "1e-7"},
      {1.5e-10, "1.5e-10"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.2345e300, "1.2345e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [d, want] : cases) EXPECT_EQ(format_double(d), want) << d;
}

TEST(FormatDouble, ReadsBackToTheSameValue) {
  // The last literal is 2^53 + 1, which already rounds to 9007199254740992 as a double.
  for (double d : {0.1 + 0.2, 1.0 / 3, 2.0 / 3e10, 123.456e-9, 9007199254740993.0}) {
    EXPECT_EQ(std::strtod(format_double(d).c_str(), nullptr), d) << format_double(d);
  }
}

}  // namespace
}  // namespace vl::json
