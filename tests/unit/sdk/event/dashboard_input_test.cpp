/*
 * Checks the JSON sent for an EventsDashboardInput, whose optional members differ in how they show
 * absence.
 */
#include "sdk/event/dashboard_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/sdk/record_checks.hpp"

namespace vl::sdk::event {
namespace {

using vl::sdk::testing::compact;

TEST(EventsDashboardInput, StatusIsSentAsNullAndCustomerIdsOnlyWhenGiven) {
  using Ids = std::vector<std::string>;
  // Members are given by position: start, end, customer ids, status. An empty id list is left out
  // like an absent one, whereas an empty status is sent as "" and only an absent one as null.
  const std::pair<EventsDashboardInput, std::string> cases[] = {
      {{"2021-06-01", "2021-06-30", std::nullopt, std::nullopt},
       R"({"start_date":"2021-06-01","end_date":"2021-06-30","status":null})"},
      {{"a", "b", Ids{}, std::nullopt}, R"({"start_date":"a","end_date":"b","status":null})"},
      {{"a", "b", Ids{"c-1", "c-2"}, "FAILED"},
       R"({"start_date":"a","end_date":"b","customer_ids":["c-1","c-2"],"status":"FAILED"})"},
      {{"", "", std::nullopt, ""}, R"({"start_date":"","end_date":"","status":""})"},
  };
  for (const auto& [input, want] : cases) EXPECT_EQ(compact(input), want);
}

}  // namespace
}  // namespace vl::sdk::event
