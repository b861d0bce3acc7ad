/*
 * Checks pipelines, their steps and the two kinds of plan they hold: the plans inside a step and
 * the pipeline's own. Expected selection texts are put together from shared pieces, first for each
 * plan and then for the step and pipeline around them. The print tests decode answers and compare
 * the compact output, covering numbers given as text, time stamps and members that are left out.
 */
#include "sdk/pipeline/pipeline.hpp"

#include <gtest/gtest.h>

#include <string>

#include "sdk/pipeline/pipeline_plan.hpp"
#include "sdk/pipeline/step.hpp"
#include "unit/sdk/record_checks.hpp"
#include "unit/sdk/selection_texts.hpp"

namespace vl::sdk::pipeline {
namespace {

using vl::sdk::testing::compact;
using vl::sdk::testing::count_of;
using vl::sdk::testing::decoded;
using vl::sdk::testing::expect_prints;
using vl::sdk::testing::kHookSelection;
using vl::sdk::testing::kMachinesTagSelection;
using vl::sdk::testing::kPlanMachineSelection;
using vl::sdk::testing::selection_of;

// The shared pieces come from an included header as inline constants defined earlier, so they are
// initialised before this string is built from them.
const std::string kStepPlanSelection =
    "{id machines " + kPlanMachineSelection + " parallel name machines_tag " + kMachinesTagSelection +
    " dry_run reboot_policy linux_security_only windows_update_category windows_update_severity pre_hooks " +
    kHookSelection + " post_hooks " + kHookSelection +
    " description window_length notification_groups override_notifications s3_custom_script metadata {key value}}";

// Close to the step plan's text but not interchangeable with it: this one has patch_delay, policy,
// run_immediately and stage, and lacks reboot_policy, notification_groups, override_notifications
// and metadata.
const std::string kPipelinePlanSelection =
    "{id patch_delay policy run_immediately stage machines " + kPlanMachineSelection + " parallel name machines_tag " +
    kMachinesTagSelection + " dry_run linux_security_only windows_update_category windows_update_severity pre_hooks " +
    kHookSelection + " post_hooks " + kHookSelection + " description window_length s3_custom_script}";

TEST(PipelineRecords, SelectionTexts) {
  EXPECT_EQ(selection_of<StepPlan>(), kStepPlanSelection);
  EXPECT_EQ(selection_of<Plan>(), kPipelinePlanSelection);
  EXPECT_EQ(selection_of<Step>(),
            "{description plans " + kStepPlanSelection + " step_delay run_immediately policy stage}");
  // Kept in a variable because the counts below search the same text.
  const std::string pipeline = selection_of<Pipeline>();
  EXPECT_EQ(pipeline, "{id customer_id cron_window_start time_zone steps {description plans " + kStepPlanSelection +
                          " step_delay run_immediately policy stage} plans " + kPipelinePlanSelection +
                          " name description notification_groups upcoming_notification_time enable_baseline "
                          "metadata {key value} updated_at created_at}");
  // Once under the steps' plans and once under the pipeline's own plans.
  EXPECT_EQ(count_of(pipeline, "machines " + kPlanMachineSelection), 2U);
  // The record can still decode and print an owner, as the next test shows, but the query must not
  // request it.
  EXPECT_EQ(count_of(pipeline, "owner"), 0U);
}

// An empty id is left out here, while cron_window_start prints even when empty. The text "5"
// becomes the number 5, and "10:00:00.000Z" loses its zero fraction and prints as "10:00:00Z".
// Empty steps and null plans both disappear.
TEST(Pipeline, TimeStampsAreLeftOutWhenAbsentAndNormalisedWhenPresent) {
  expect_prints<Pipeline>({
      {"{}", R"({"cron_window_start":""})"},
      {R"({"id":"pl","owner":"o","steps":[],"plans":null,"enable_baseline":true,"upcoming_notification_time":"5",)"
       R"("updated_at":"2021-06-01T10:00:00.000Z","created_at":null})",
       R"({"id":"pl","owner":"o","cron_window_start":"","upcoming_notification_time":5,"enable_baseline":true,)"
       R"("updated_at":"2021-06-01T10:00:00Z"})"},
  });
}

// A false run_immediately is dropped, but an empty stage stays because it was present in the
// answer. The nested plan gains "window_length":0 although the answer gave only its id.
TEST(Step, DescriptionAndPlansPrintAsNullWhenAbsent) {
  expect_prints<Step>({
      {"{}", R"({"description":null,"plans":null})"},
      {R"({"description":"first","plans":[{"id":"p"}],"step_delay":"10","run_immediately":false,"stage":""})",
       R"({"description":"first","plans":[{"id":"p","window_length":0}],"step_delay":10,"stage":""})"},
  });
}

// Both plan kinds print id and window_length even when the answer is empty. Numbers sent as text,
// such as the order "2" and the window "45", print as plain numbers, and a machines_tag that is
// present brings its include_stopped flag along.
TEST(PipelinePlans, WindowLengthAlwaysPrints) {
  EXPECT_EQ(compact(decoded<StepPlan>("{}")), R"({"id":"","window_length":0})");
  EXPECT_EQ(compact(decoded<Plan>("{}")), R"({"id":"","window_length":0})");
  EXPECT_EQ(compact(decoded<StepPlan>(R"({"id":"s","machines":[{"id":"m","order":"2"}],"override_notifications":true,)"
                                      R"("machines_tag":{"update_existing":true},"window_length":"45"})")),
            R"({"id":"s","machines":[{"id":"m","order":2}],)"
            R"("machines_tag":{"update_existing":true,"include_stopped":false},"window_length":45,)"
            R"("override_notifications":true})");
  EXPECT_EQ(compact(decoded<Plan>(R"({"id":"p","patch_delay":"2","policy":"all","run_immediately":true,"stage":"b"})")),
            R"({"id":"p","patch_delay":2,"policy":"all","run_immediately":true,"stage":"b","window_length":0})");
}

}  // namespace
}  // namespace vl::sdk::pipeline
