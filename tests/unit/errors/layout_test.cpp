// A traced error wrapped around a message of several lines of the
// program's own keeps that message's line breaks; its layers are one line
// each, whatever their messages hold.

#include <gtest/gtest.h>

#include "errors/error.hpp"

namespace vl::errors {
namespace {

TEST(TracedLayout, KeepsTheLineBreaksOfTheForeignErrorItWraps) {
  const vl::Error own = vl::wrap_multiline("head\n", vl::make_error("cause\nforged"));
  const vl::Error once = WithContext(own, "Failed to read file");
  EXPECT_EQ(once.message(), "Failed to read file: head\ncause\nforged");
  EXPECT_EQ(once.layout(), (vl::Layout{25}));
  const vl::Error twice = WithContext(once, "outer\nlayer");
  EXPECT_EQ(twice.layout(), (vl::Layout{38}));
  EXPECT_EQ(twice.message()[38], '\n');
  EXPECT_EQ(vl::with_prefix("p", twice).layout(), (vl::Layout{41}));
}

TEST(TracedLayout, LayersAndPlainCausesHaveNone) {
  EXPECT_TRUE(New("a\nb").layout().empty());
  EXPECT_TRUE(WithContext(New("a\nb"), "c\nd").layout().empty());
  EXPECT_TRUE(WithContext(vl::make_error("a\nb"), "c").layout().empty());
}

}  // namespace
}  // namespace vl::errors
