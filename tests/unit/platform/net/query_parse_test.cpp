// Query strings as the login redirect server parses them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/impl/query_parse.hpp"

namespace vl::net {
namespace {

TEST(ParseQuery, KeepsEveryOccurrenceInOrderAndDecodes) {
  struct Case {
    std::string raw;
    std::vector<QueryParam> params;
  };
  const Case cases[] = {
      {"", {}},
      {"a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}, {"a", "3"}}},
      {"state=x%2By+z%20w", {{"state", "x+y z w"}}},
      {"flag&empty=&=v", {{"flag", ""}, {"empty", ""}, {"", "v"}}},
      {"&&a=1&&", {{"a", "1"}}},
      {"a=1=2", {{"a", "1=2"}}},
      {"n%C3%A4me=%E2%9C%93", {{"n\xC3\xA4me", "\xE2\x9C\x93"}}},
      // Malformed escapes and ";" drop only their own pair.
      {"a=%zz&b=%4&c=%&d=ok", {{"d", "ok"}}},
      {"x=1;y=2&z=3", {{"z", "3"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(impl::parse_query(c.raw), c.params) << c.raw;
  }
}

}  // namespace
}  // namespace vl::net
