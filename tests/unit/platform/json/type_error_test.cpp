// The texts of type errors: the parts that an answer supplies are shown
// escaped, so that they keep the message on one line.

#include "platform/json/type_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vl::json {
namespace {

TEST(TypeError, MemberPathIsShownEscaped) {
  const Token got = Token::String;
  Error inner = in_field(unmarshal_type_error(got, std::string("bool")), "b\nError: forged");
  EXPECT_EQ(in_field(inner, "a").message(),
            "json: cannot unmarshal string into field \"a.b\\x0aError: forged\" of type bool");
  EXPECT_EQ(in_field(unmarshal_type_error(got, std::string("bool")), "plain_key").message(),
            "json: cannot unmarshal string into field \"plain_key\" of type bool");
}

}  // namespace
}  // namespace vl::json
