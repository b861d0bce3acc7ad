/*
 * Checks the selection text and the JSON form of the webhook parameters.
 */
#include "sdk/webhook/param.hpp"

#include <gtest/gtest.h>

#include "unit/sdk/record_checks.hpp"

namespace vl::sdk::webhook {
namespace {

using vl::sdk::testing::compact;
using vl::sdk::testing::decoded;
using vl::sdk::testing::selection_of;

TEST(Param, SelectionText) { EXPECT_EQ(selection_of<Param>(), "{trigger_type payload payload_type}"); }

TEST(Param, EveryMemberPrintsInOrder) {
  EXPECT_EQ(compact(Param{}), R"({"trigger_type":"","payload":"","payload_type":""})");
  EXPECT_EQ(compact(decoded<Param>(R"({"payload_type":"json","trigger_type":"pre","payload":"<x>"})")),
            R"({"trigger_type":"pre","payload":"\u003cx\u003e","payload_type":"json"})");
}

}  // namespace
}  // namespace vl::sdk::webhook
