/*
 * Checks the stand-alone plan and its machines: the query text, the printed JSON, and what
 * decoding does with null. Most cases decode into a fresh record and compare the output, but the
 * two null tests fill a member first, so that they can tell a reset value from an untouched one.
 * The same JSON null clears an optional number and makes decoding fail for a required one.
 */
#include "sdk/plan/plan.hpp"

#include <gtest/gtest.h>

#include <string>

#include "errors/error.hpp"
#include "unit/sdk/record_checks.hpp"
#include "unit/sdk/selection_texts.hpp"

namespace vl::sdk::plan {
namespace {

using vl::sdk::testing::decode_json;
using vl::sdk::testing::expect_prints;
using vl::sdk::testing::kHookSelection;
using vl::sdk::testing::kMachinesTagSelection;
using vl::sdk::testing::kPlanMachineSelection;
using vl::sdk::testing::selection_of;

TEST(PlanRecords, SelectionTexts) {
  // The hooks are written out in full here, while the plan's text below takes its machines from
  // the shared constant. Both must match the same record, so an error in that constant shows up.
  EXPECT_EQ(selection_of<PlanMachine>(),
            "{id order exclude pre_host_hooks {type source method status_code name cmdline_params} post_host_hooks "
            "{type source method status_code name cmdline_params} name s3_custom_script}");
  EXPECT_EQ(selection_of<Plan>(),
            "{id customer_id cron_window_start time_zone created_at updated_at machines " + kPlanMachineSelection +
                " notification_groups parallel name machines_tag " + kMachinesTagSelection +
                " dry_run reboot_policy linux_security_only windows_update_category windows_update_severity "
                "pre_hooks " +
                kHookSelection + " post_hooks " + kHookSelection +
                " description window_length on_hold_start on_hold_end manual_approval upcoming_notification_time "
                "s3_custom_script webhook_inputs {trigger_type payload payload_type} metadata {key value}}");
}

// Absent times print as the zero time, year 1 in UTC. Given times keep their offset and lose only
// trailing zeros of the fraction: "12:30:00.120+02:00" prints as "12:30:00.12+02:00". Machines
// print as null when absent and as [] when empty. A parallel of "0" is present and prints as 0,
// unlike a null one, and a negative window length is accepted as it is.
TEST(Plan, WindowLengthAndTimeStampsAlwaysPrint) {
  expect_prints<Plan>({
      {"{}",
       R"({"id":"","cron_window_start":"","created_at":"0001-01-01T00:00:00Z","updated_at":"0001-01-01T00:00:00Z",)"
       R"("machines":null,"window_length":0})"},
      {R"({"id":"p-1","created_at":"2021-06-01T10:00:00.000Z","updated_at":"2021-06-01T12:30:00.120+02:00",)"
       R"("window_length":"30","parallel":null,"machines":[]})",
       R"({"id":"p-1","cron_window_start":"","created_at":"2021-06-01T10:00:00Z",)"
       R"("updated_at":"2021-06-01T12:30:00.12+02:00","machines":[],"window_length":30})"},
      // A null machine stays in the list; orders given as text print as numbers.
      {R"({"machines":[{"id":"a","order":"3"},null,{"id":"b","order":1,"exclude":true}],"window_length":-5})",
       R"({"id":"","cron_window_start":"","created_at":"0001-01-01T00:00:00Z","updated_at":"0001-01-01T00:00:00Z",)"
       R"("machines":[{"id":"a","order":3},null,{"id":"b","order":1,"exclude":true}],"window_length":-5})"},
      {R"({"parallel":"0","upcoming_notification_time":15,"dry_run":false,"notification_groups":[]})",
       R"({"id":"","cron_window_start":"","created_at":"0001-01-01T00:00:00Z","updated_at":"0001-01-01T00:00:00Z",)"
       R"("machines":null,"parallel":0,"window_length":0,"upcoming_notification_time":15})"},
  });
}

TEST(Plan, NullParallelMakesItAbsent) {
  Plan p;
  // Without a starting value the test would pass even if null were simply ignored.
  p.Parallel = client::SmartInt{4};
  ASSERT_TRUE(decode_json(R"({"parallel":null})", p).has_value());
  EXPECT_FALSE(p.Parallel.has_value());
}

// The window length is not optional, so null is handed to the integer parser as the text "null"
// and rejected. The valid id beside it does not save the answer.
TEST(Plan, NullWindowLengthFailsTheWholeAnswer) {
  Plan p;
  p.WindowLength.Value = 60;
  const auto st = decode_json(R"({"id":"p-1","window_length":null})", p);
  // Stops the test here if decoding succeeded, since the lines below read the error.
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), R"(Failed to parse SmartInt: strconv.ParseInt: parsing "null": invalid syntax)");
  // The typed error is looked up inside the returned one, and its merged fields must hold the raw
  // text that could not be parsed.
  const auto* traced = st.error().find<vl::errors::VLError>();
  ASSERT_NE(traced, nullptr);
  EXPECT_EQ(traced->get_merged_fields().at("raw_value"), vl::json::Value::string("null"));
  // A failed parse leaves the earlier 60 in place and does not reset it to 0.
  EXPECT_EQ(p.WindowLength.Value, 60);
}

// Order and s3_custom_script tell absent from empty: a null order vanishes, while 0 and "" print.
// A false exclude and an empty hook list are left out, and a hook prints only the members it was
// given.
TEST(PlanMachine, EmptyMembersAreLeftOutButIdAlwaysPrints) {
  expect_prints<PlanMachine>({
      {"{}", R"({"id":""})"},
      {R"({"id":"m","order":null,"exclude":false,"pre_host_hooks":[],"name":null})", R"({"id":"m"})"},
      {R"({"id":"m","order":0,"post_host_hooks":[{"type":"t","source":"s"}],"s3_custom_script":""})",
       R"({"id":"m","order":0,"post_host_hooks":[{"type":"t","source":"s"}],"s3_custom_script":""})"},
  });
}

}  // namespace
}  // namespace vl::sdk::plan
