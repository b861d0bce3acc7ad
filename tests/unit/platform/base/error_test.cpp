#include <gtest/gtest.h>

#include "platform/base/error.hpp"

TEST(ErrorValue, WrapKeepsCause) {
  vl::Error inner = vl::make_error("inner");
  vl::Error outer = vl::with_prefix("outer", inner);
  EXPECT_EQ(outer.message(), "outer: inner");
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->message(), "inner");
}
