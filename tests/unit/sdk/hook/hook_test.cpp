/*
 * Checks how hooks and their results read from JSON and print again, and which members a query
 * selects for them. Each case decodes the first text and expects the second when the result is
 * encoded.
 */
#include "sdk/hook/hook.hpp"

#include <gtest/gtest.h>

#include "unit/sdk/record_checks.hpp"

namespace vl::sdk::hook {
namespace {

using vl::sdk::testing::expect_prints;
using vl::sdk::testing::selection_of;

TEST(HookRecords, SelectionTexts) {
  EXPECT_EQ(selection_of<Hook>(), "{type source method status_code name cmdline_params}");
  // The maps are scalars to the query generator.
  EXPECT_EQ(selection_of<Results>(), "{pre_hooks post_hooks pre_host_hooks post_host_hooks}");
}

TEST(Hook, AbsentOptionalMembersAreLeftOutButTypeAndSourceAlwaysPrint) {
  // A null counts as absent, so cmdline_params disappears, whereas type and source print as ""
  // even when the input lacks them.
  expect_prints<Hook>({
      {"{}", R"({"type":"","source":""})"},
      {R"({"type":"script","source":"s3://b/k","method":"GET","cmdline_params":null})",
       R"({"type":"script","source":"s3://b/k","method":"GET"})"},
      // Present members are printed even when they hold 0 or "".
      {R"({"type":"script","source":"s","status_code":0,"name":""})",
       R"({"type":"script","source":"s","status_code":0,"name":""})"},
      {R"({"type":"http","source":"u","status_code":200,"name":"n","cmdline_params":"-x"})",
       R"({"type":"http","source":"u","status_code":200,"name":"n","cmdline_params":"-x"})"},
  });
}

TEST(Results, MapsPrintSortedAndAbsentOnesAreLeftOut) {
  // Emptiness is judged for the whole member only: an empty list or map is dropped, but inside a
  // map the entries null and [] stay and remain distinct. Keys come out sorted, so m-1 precedes
  // m-2 whatever the input order.
  expect_prints<Results>({
      {"{}", "{}"},
      {R"({"pre_hooks":[],"post_host_hooks":{}})", "{}"},
      {R"({"pre_hooks":[0,1],"post_host_hooks":{"m-2":[1],"m-1":[0,2]}})",
       R"({"pre_hooks":[0,1],"post_host_hooks":{"m-1":[0,2],"m-2":[1]}})"},
      {R"({"pre_host_hooks":{"m-1":null,"m-2":[]}})", R"({"pre_host_hooks":{"m-1":null,"m-2":[]}})"},
  });
}

}  // namespace
}  // namespace vl::sdk::hook
