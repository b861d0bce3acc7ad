/*
 * Maps the event report and its two per-machine records to JSON keys. PatchingReport is the root,
 * and its two maps carry the machine records, each of which has a descriptor of its own. Each
 * descriptor is a function-local static, so it is built on first use, whichever record is asked
 * for first, and later calls return the same object.
 */
#include "sdk/event/patching_report.hpp"

namespace vl::sdk::event {

const vl::json::RecordDesc& PatchedMachine::describe() {
  using vl::json::field;
  using M = PatchedMachine;
  // None of these members has OmitEmpty, so a patched machine shows the full set of keys even when
  // no packages were installed or no error is set. Adding the flag to one would make its key
  // disappear from reports where it is empty.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<M>("PatchedMachine", {
                                                field<&M::Status>("status"),
                                                field<&M::InternalStatus>("internal_status"),
                                                field<&M::Installed>("installed"),
                                                field<&M::Failed>("failed"),
                                                field<&M::Removed>("removed"),
                                                field<&M::Updated>("updated"),
                                                field<&M::Available>("available"),
                                                field<&M::Error>("error"),
                                                field<&M::StartTime>("start_time"),
                                                field<&M::EndTime>("end_time"),
                                                field<&M::ActionTaken>("action_taken"),
                                                field<&M::Name>("name"),
                                            });
  // The reference stays valid until the program's static objects are destroyed, so callers may
  // keep it but do not own it.
  return kDesc;
}

const vl::json::RecordDesc& NotPatchedMachine::describe() {
  using vl::json::field;
  using M = NotPatchedMachine;
  // Leaves out the package lists, error and times that a patched machine has. The four remaining
  // keys are spelled the same in both records and, as there, are written even when empty.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<M>("NotPatchedMachine", {
                                                   field<&M::Status>("status"),
                                                   field<&M::InternalStatus>("internal_status"),
                                                   field<&M::Name>("name"),
                                                   field<&M::ActionTaken>("action_taken"),
                                               });
  return kDesc;
}

const vl::json::RecordDesc& PatchingReport::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using R = PatchingReport;
  // The keys without OmitEmpty form the fixed part of a report: id, times, plan, status, dry_run
  // and both machine maps. A report with no patched machines therefore still has a
  // patched_machines key, while an unset HookResults drops hooks_results altogether. That key has
  // a plural the member name lacks, so it cannot be derived from the member.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<R>("PatchingReport", {
                                                field<&R::ID>("id"),
                                                field<&R::Owner>("owner", OmitEmpty),
                                                field<&R::CustomerID>("customer_id", OmitEmpty),
                                                field<&R::CustomerName>("customer_name", OmitEmpty),
                                                field<&R::TimeZone>("time_zone", OmitEmpty),
                                                field<&R::WindowStartTime>("window_start_time"),
                                                field<&R::WindowEndTime>("window_end_time"),
                                                field<&R::StartTime>("start_time"),
                                                field<&R::EndTime>("end_time"),
                                                field<&R::PlanID>("plan_id"),
                                                field<&R::PatchingStatus>("patching_status"),
                                                field<&R::DryRun>("dry_run"),
                                                field<&R::EnableBaseline>("enable_baseline", OmitEmpty),
                                                field<&R::PatchedMachines>("patched_machines"),
                                                field<&R::NotPatchedMachines>("not_patched_machines"),
                                                field<&R::HookResults>("hooks_results", OmitEmpty),
                                            });
  return kDesc;
}

}  // namespace vl::sdk::event
