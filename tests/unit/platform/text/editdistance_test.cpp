/*
 * Compares edit_distance with known byte-wise results, in both argument orders since the distance
 * is symmetric.
 */
#include <gtest/gtest.h>

#include "platform/text/editdistance.hpp"

namespace vl::text {
namespace {

TEST(EditDistance, CountsSingleByteEdits) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  // Case differences count as edits ("GET" / "get" is 3), and swapped neighbours cost two: "ab" /
  // "ba" is 2.
  const Case cases[] = {
      {"", "", 0},        {"", "abc", 3},           {"abc", "", 3},      {"get", "get", 0}, {"gett", "get", 1},
      {"gist", "get", 2}, {"kitten", "sitting", 3}, {"flaw", "lawn", 2}, {"GET", "get", 3}, {"ab", "ba", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << "symmetric: " << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace vl::text
