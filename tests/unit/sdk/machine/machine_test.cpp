/*
 * Checks the machine records in three forms: the member list a query asks for, the whole query
 * document built around that list, and the JSON printed after decoding an answer. The selection
 * texts follow the declaration of the records, so adding, renaming or moving a member changes the
 * expected strings in several tests at once. The full-machine texts come from the shared fixture,
 * and the smaller cases pair an input with its expected output.
 */
#include "sdk/machine/machine.hpp"

#include <gtest/gtest.h>

#include <string>

#include "gqlapi/query.hpp"
#include "unit/sdk/machine/machine_fixture.hpp"
#include "unit/sdk/record_checks.hpp"

namespace vl::sdk::machine {
namespace {

using vl::sdk::testing::decoded;
using vl::sdk::testing::expect_prints;
using vl::sdk::testing::selection_of;

// The list is written out in full and not joined from the smaller records' texts, so a change in a
// nested record shows up here too. It is compared alone and again inside the batch.
const std::string kMachineSelection =
    "{id customer_id access {ssm_machine_id iam_role region proxy_iam_role} provider updated_at created_at name "
    "description s3_custom_script custom_document_arn update_severity published_days_old update_category "
    "allow_reboot reboot_policy include_kbs exclude_kbs last_patching {event_id status internal_status "
    "action_taken} ping_status ping_error ssm_metadata {activation_id agent_version association_status "
    "computer_name ip_address iam_role instance_id is_latest_version last_association_execution_date "
    "last_ping_date_time last_successful_association_execution_date name ping_status platform_name platform_type "
    "platform_version registration_date resource_type} plans pipelines azure_info {name subscription_id "
    "subscription_name resource_group_name instance_id} added_dynamically instance_id host_collector_invoked "
    "assignee last_package_scan {error s3_location time} metadata {key value}}";

TEST(MachineRecords, SelectionTexts) {
  EXPECT_EQ(selection_of<MachineAccess>(), "{ssm_machine_id iam_role region proxy_iam_role}");
  EXPECT_EQ(selection_of<SSMInformation>(),
            "{activation_id agent_version association_status computer_name ip_address iam_role instance_id "
            "is_latest_version last_association_execution_date last_ping_date_time "
            "last_successful_association_execution_date name ping_status platform_name platform_type "
            "platform_version registration_date resource_type}");
  EXPECT_EQ(selection_of<AzureInformation>(),
            "{name subscription_id subscription_name resource_group_name instance_id}");
  EXPECT_EQ(selection_of<LastPatching>(), "{event_id status internal_status action_taken}");
  EXPECT_EQ(selection_of<LastPackageScan>(), "{error s3_location time}");
  EXPECT_EQ(selection_of<Machine>(), kMachineSelection);
  // The batch wraps the same machine list in its own braces and asks for the continuation token
  // after it.
  EXPECT_EQ(selection_of<MachinesBatch>(), "{machines " + kMachineSelection + " continuation_token}");
}

TEST(Machine, ReadOneMachineDocument) {
  vl::gqlapi::Vars vars;
  // id is set before customer_id, yet the expected document names customer_id first in both
  // places: variables are written in order of name, not in the order of the calls.
  vars.Set("id", "String!", std::string_view("m-1")).Set("customer_id", "String!", std::string_view("c-1"));
  Machine result;
  // result is still empty here; it serves only to tell the builder which members to select. The
  // two spaces before the selection are part of the expected text.
  EXPECT_EQ(vl::gqlapi::buildQuery(vl::gqlapi::Query("machine"), &vars, vl::json::ref(result)),
            "query($customer_id: String!, $id: String!) { machine(customer_id: $customer_id, id: $id)  "
            "{id customer_id access {ssm_machine_id iam_role region proxy_iam_role} provider updated_at created_at "
            "name description s3_custom_script custom_document_arn update_severity published_days_old "
            "update_category allow_reboot reboot_policy include_kbs exclude_kbs last_patching {event_id status "
            "internal_status action_taken} ping_status ping_error ssm_metadata {activation_id agent_version "
            "association_status computer_name ip_address iam_role instance_id is_latest_version "
            "last_association_execution_date last_ping_date_time last_successful_association_execution_date name "
            "ping_status platform_name platform_type platform_version registration_date resource_type} plans "
            "pipelines azure_info {name subscription_id subscription_name resource_group_name instance_id} "
            "added_dynamically instance_id host_collector_invoked assignee last_package_scan {error s3_location "
            "time} metadata {key value}} }");
}

TEST(Machine, EveryMemberFilledPrintsInDeclarationOrder) {
  // The fixture fills every member, so one that is lost while reading or printed out of order
  // changes the text. The 4 is the indent width used in the fixture's printed form.
  const auto m = decoded<Machine>(vl::sdk::testing::kFullMachineAnswer);
  EXPECT_EQ(vl::json::encode(m, 4), vl::sdk::testing::kFullMachinePrinted);
  // Printing is stable: what was printed reads back to the same text.
  const auto again = decoded<Machine>(vl::sdk::testing::kFullMachinePrinted);
  // Reading the printed text again guards against a value that changes form on each pass, such as
  // a time stamp being rewritten twice.
  EXPECT_EQ(vl::json::encode(again, 4), vl::sdk::testing::kFullMachinePrinted);
}

TEST(Machine, EmptyMembersAreLeftOutButAccessAlwaysPrints) {
  // access is a plain member and not a nullable one, so null or nothing at all still prints a
  // record with an empty ssm_machine_id. An absent id is left out, unlike the id of an event
  // machine. Whether an empty value prints depends on the member: name is nullable and prints "",
  // while reboot_policy with the same "" is dropped. Within last_package_scan the time always
  // prints, as year 1 when the input has none.
  expect_prints<Machine>({
      {"{}", R"({"access":{"ssm_machine_id":""}})"},
      // No owner in the answer (it is never selected): no owner printed.
      {R"({"id":"m-1","access":null,"allow_reboot":null,"plans":null,"last_patching":null})",
       R"({"id":"m-1","access":{"ssm_machine_id":""}})"},
      {R"({"id":"m-1","plans":[],"metadata":[],"added_dynamically":false,"reboot_policy":""})",
       R"({"id":"m-1","access":{"ssm_machine_id":""}})"},
      // Present nullable members print even when false, 0 or "".
      {R"({"allow_reboot":false,"host_collector_invoked":0,"name":""})",
       R"({"access":{"ssm_machine_id":""},"name":"","allow_reboot":false,"host_collector_invoked":0})"},
      // The machine's time texts pass through unchanged; the package scan time is a time stamp.
      {R"({"created_at":"2021-06-01T10:00:00.000Z","last_package_scan":{"time":"2021-06-01T10:00:00.000Z"}})",
       R"({"access":{"ssm_machine_id":""},"created_at":"2021-06-01T10:00:00.000Z",)"
       R"("last_package_scan":{"time":"2021-06-01T10:00:00Z"}})"},
      {R"({"last_package_scan":{}})",
       R"({"access":{"ssm_machine_id":""},"last_package_scan":{"time":"0001-01-01T00:00:00Z"}})"},
  });
}

TEST(MachinesBatch, MachinesAlwaysPrintTheTokenOnlyWhenPresent) {
  // A missing list prints as null but an empty one as [], so the difference survives a round trip.
  // The token has no such distinction: null and absent both leave it out.
  expect_prints<MachinesBatch>({
      {"{}", R"({"machines":null})"},
      {R"({"machines":[],"continuation_token":null})", R"({"machines":[]})"},
      {R"({"machines":[{"id":"a"}],"continuation_token":"t2"})",
       R"({"machines":[{"id":"a","access":{"ssm_machine_id":""}}],"continuation_token":"t2"})"},
  });
}

}  // namespace
}  // namespace vl::sdk::machine
