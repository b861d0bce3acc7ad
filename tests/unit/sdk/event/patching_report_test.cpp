/*
 * Checks the JSON printed for a patching report and its per-machine records. Most absent members
 * are written as null here instead of being left out, so a reader can tell "not given" from "given
 * but empty". The tests reach this both by decoding answers and by filling the records in code.
 */
#include "sdk/event/patching_report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "unit/sdk/record_checks.hpp"

namespace vl::sdk::event {
namespace {

using vl::sdk::testing::compact;
using vl::sdk::testing::expect_prints;

TEST(PatchingReport, MachineMapsPrintNullWhenAbsentAndEmptyWhenPresent) {
  // Not every member follows the null rule: owner, customer_name, enable_baseline and
  // hooks_results vanish when absent or null, as the first case shows, and dry_run prints false.
  expect_prints<PatchingReport>({
      {"{}",
       R"({"id":null,"window_start_time":null,"window_end_time":null,"start_time":null,"end_time":null,)"
       R"("plan_id":null,"patching_status":null,"dry_run":false,"patched_machines":null,"not_patched_machines":null})"},
      {R"({"id":"e","owner":null,"customer_name":"Acme","not_patched_machines":{},"hooks_results":{"pre_hooks":[1]},)"
       R"("window_start_time":"2021-06-01T10:00:00.000Z","enable_baseline":true})",
       R"({"id":"e","customer_name":"Acme","window_start_time":"2021-06-01T10:00:00Z","window_end_time":null,)"
       R"("start_time":null,"end_time":null,"plan_id":null,"patching_status":null,"dry_run":false,)"
       R"("enable_baseline":true,"patched_machines":null,"not_patched_machines":{},"hooks_results":{"pre_hooks":[1]}})"},
  });
}

TEST(PatchingReport, MachinesPrintSortedByIdWithEveryMember) {
  PatchingReport r;
  // The maps are optional, so each has to be created before it is dereferenced. m-2 goes in before
  // m-1, so the order in the output comes from the sorting and not from the insertion.
  r.PatchedMachines.emplace();
  (*r.PatchedMachines)["m-2"].Status = "SUCCEEDED";
  (*r.PatchedMachines)["m-1"].Installed = std::vector<std::string>{"pkg-a"};
  r.NotPatchedMachines.emplace();
  (*r.NotPatchedMachines)["m-3"].Status = "SKIPPED";
  const std::string printed = compact(r);
  // The expected piece runs from the opening of the map through all of m-1 into m-2, so one search
  // proves both the order and the full member list of m-1.
  const std::string patched =
      R"("patched_machines":{"m-1":{"status":"","internal_status":null,"installed":["pkg-a"],"failed":null,)"
      R"("removed":null,"updated":null,"available":null,"error":null,"start_time":null,"end_time":null,)"
      R"("action_taken":null,"name":null},"m-2":{"status":"SUCCEEDED","internal_status":null,"installed":null,)";
  EXPECT_NE(printed.find(patched), std::string::npos) << printed;
  // The two closing braces end m-3 and then the map, which shows that m-3 is its only entry.
  EXPECT_NE(printed.find(R"("not_patched_machines":{"m-3":{"status":"SKIPPED","internal_status":null,"name":null,)"
                         R"("action_taken":null}})"),
            std::string::npos)
      << printed;
}

TEST(PatchedMachine, InstalledIsNullWhenTheAnswerHadNone) {
  // Absent and empty stay apart: a missing installed or error prints null, while [] and "" come
  // back as they were.
  expect_prints<PatchedMachine>({
      {R"({"status":"SUCCEEDED"})",
       R"({"status":"SUCCEEDED","internal_status":null,"installed":null,"failed":null,"removed":null,"updated":null,)"
       R"("available":null,"error":null,"start_time":null,"end_time":null,"action_taken":null,"name":null})"},
      {R"({"status":"","installed":[],"error":"","start_time":"2021-06-01T10:00:00.000Z"})",
       R"({"status":"","internal_status":null,"installed":[],"failed":null,"removed":null,"updated":null,)"
       R"("available":null,"error":"","start_time":"2021-06-01T10:00:00Z","end_time":null,"action_taken":null,)"
       R"("name":null})"},
  });
}

TEST(NotPatchedMachine, EveryMemberPrints) {
  // Only status is a plain string, so it prints "" by default where the nullable members print
  // null.
  EXPECT_EQ(compact(NotPatchedMachine{}), R"({"status":"","internal_status":null,"name":null,"action_taken":null})");
}

}  // namespace
}  // namespace vl::sdk::event
