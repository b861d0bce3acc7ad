/*
 * Checks the selection text and the JSON form of the key and value record.
 */
#include "sdk/metadata/key_value_pair.hpp"

#include <gtest/gtest.h>

#include "unit/sdk/record_checks.hpp"

namespace vl::sdk::metadata {
namespace {

using vl::sdk::testing::compact;
using vl::sdk::testing::decoded;
using vl::sdk::testing::selection_of;

TEST(KeyValuePair, SelectionText) { EXPECT_EQ(selection_of<KeyValuePair>(), "{key value}"); }

// "KEY" and "Value" still reach their members, the unknown "other" is skipped without an error,
// and the output uses the lower-case names.
TEST(KeyValuePair, BothMembersAlwaysPrintAndKeysMatchWithoutCase) {
  EXPECT_EQ(compact(KeyValuePair{}), R"({"key":"","value":""})");
  EXPECT_EQ(compact(decoded<KeyValuePair>(R"({"KEY":"env","Value":"prod","other":1})")),
            R"({"key":"env","value":"prod"})");
}

}  // namespace
}  // namespace vl::sdk::metadata
