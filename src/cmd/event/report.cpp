#include "cmd/event/report.hpp"

#include <map>
#include <utility>

#include "gqlapi/query.hpp"
#include "gqlapi/sink.hpp"

namespace vl::cmd::event {

using sdk::event::NotPatchedMachine;
using sdk::event::PatchedMachine;
using sdk::event::PatchingReport;

// Ties each member to the JSON key it is read from. The id comes from "machine_id", and it is this
// member that later becomes the map key in reshape_report.
const json::RecordDesc& patchedMachine::describe() {
  using json::field;
  using M = patchedMachine;
  // A function-local static is built on the first call and lives until the program ends, so the
  // returned reference stays valid for every caller.
  static const json::RecordDesc kDesc = json::record<M>("patchedMachine", {
                                                                              field<&M::ID>("machine_id"),
                                                                              field<&M::Status>("status"),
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
  return kDesc;
}

const json::RecordDesc& notPatchedMachine::describe() {
  using json::field;
  using M = notPatchedMachine;
  static const json::RecordDesc kDesc = json::record<M>("notPatchedMachine", {
                                                                                 field<&M::ID>("machine_id"),
                                                                                 field<&M::Status>("status"),
                                                                                 field<&M::Name>("name"),
                                                                             });
  return kDesc;
}

const json::RecordDesc& hostHookResult::describe() {
  using json::field;
  using H = hostHookResult;
  // Statuses is a list of its own for each machine, so one entry carries all the statuses of that
  // machine, not a single one.
  static const json::RecordDesc kDesc = json::record<H>("hostHookResult", {
                                                                              field<&H::MachineID>("machine_id"),
                                                                              field<&H::Statuses>("statuses"),
                                                                          });
  return kDesc;
}

const json::RecordDesc& hookResults::describe() {
  using json::field;
  using H = hookResults;
  // The first two lists hold plain numbers, the two host lists hold records with a machine id;
  // only the latter need keying in reshape_report.
  static const json::RecordDesc kDesc = json::record<H>("hookResults", {
                                                                           field<&H::PreHooks>("pre_hooks"),
                                                                           field<&H::PostHooks>("post_hooks"),
                                                                           field<&H::PreHostHooks>("pre_host_hooks"),
                                                                           field<&H::PostHostHooks>("post_host_hooks"),
                                                                       });
  return kDesc;
}

const json::RecordDesc& eventReport::describe() {
  using json::field;
  using R = eventReport;
  // The nested lists and the hook results are described by the tables of their own types. The key
  // of HookResults is "hooks_results", with both words in the plural, unlike the member's name.
  static const json::RecordDesc kDesc =
      json::record<R>("eventReport", {
                                         field<&R::ID>("id"),
                                         field<&R::Owner>("owner"),
                                         field<&R::CustomerID>("customer_id"),
                                         field<&R::WindowStartTime>("window_start_time"),
                                         field<&R::WindowEndTime>("window_end_time"),
                                         field<&R::StartTime>("start_time"),
                                         field<&R::EndTime>("end_time"),
                                         field<&R::PlanID>("plan_id"),
                                         field<&R::PatchingStatus>("patching_status"),
                                         field<&R::DryRun>("dry_run"),
                                         field<&R::PatchedMachines>("patched_machines"),
                                         field<&R::NotPatchedMachines>("not_patched_machines"),
                                         field<&R::HookResults>("hooks_results"),
                                     });
  return kDesc;
}

namespace {

// The entries of a list keyed by their member `id`; of equal ids the later
// entry wins. An absent list stays absent; an empty one gives an empty map.
template <class Out, class In, class Make>
json::Map<Out> keyed(json::List<In>& entries, std::string In::*id, Make make) {
  // The absent case is told apart here, before the map exists, so that it is not confused with a
  // list that has no entries.
  if (!entries) return std::nullopt;
  std::map<std::string, Out> out;
  for (In& entry : *entries) {
    // The value is made before the id is moved out of the entry. `make` may empty the other
    // members of the entry but has to leave the id alone, since the next line still needs it.
    Out value = make(entry);
    // Plain insert would keep the first entry of an id. With entries m1, m2, m1 the map ends up
    // with two keys, and m1 holds the value made from the third entry.
    out.insert_or_assign(std::move(entry.*id), std::move(value));
  }
  return out;
}

// Leaves out the ID, which becomes the map key in keyed() and must still be intact when this
// returns. The two times are copied, everything else is moved.
PatchedMachine to_patched(patchedMachine& m) {
  PatchedMachine out;
  out.Status = std::move(m.Status);
  out.Installed = std::move(m.Installed);
  out.Failed = std::move(m.Failed);
  out.Removed = std::move(m.Removed);
  out.Updated = std::move(m.Updated);
  out.Available = std::move(m.Available);
  out.Error = std::move(m.Error);
  out.StartTime = m.StartTime;
  out.EndTime = m.EndTime;
  out.ActionTaken = std::move(m.ActionTaken);
  out.Name = std::move(m.Name);
  return out;
}

// Like to_patched, takes everything but the ID and leaves that for keyed() to move into the map.
NotPatchedMachine to_not_patched(notPatchedMachine& m) {
  NotPatchedMachine out;
  out.Status = std::move(m.Status);
  out.Name = std::move(m.Name);
  return out;
}

// Host hook statuses keyed by machine id; present (and empty) even when the
// list was absent.
std::map<std::string, json::List<int64_t>> host_hooks(json::List<hostHookResult>& entries) {
  // Returns the list by value, so the statuses are moved out of the entry before keyed() moves its
  // machine id. A machine whose statuses are absent still gets a key, with an absent list as its
  // value.
  auto statuses = [](hostHookResult& h) { return std::move(h.Statuses); };
  // The value type has to be named, as keyed() cannot deduce it from its arguments. An absent
  // result is replaced by an empty map here, unlike the machine maps, which stay absent.
  return keyed<json::List<int64_t>>(entries, &hostHookResult::MachineID, statuses)
      .value_or(std::map<std::string, json::List<int64_t>>{});
}

}  // namespace

PatchingReport reshape_report(eventReport&& report) {
  PatchingReport out;
  out.ID = std::move(report.ID);
  out.Owner = std::move(report.Owner);
  out.CustomerID = std::move(report.CustomerID);
  out.WindowStartTime = report.WindowStartTime;
  out.WindowEndTime = report.WindowEndTime;
  out.StartTime = report.StartTime;
  out.EndTime = report.EndTime;
  out.PlanID = std::move(report.PlanID);
  out.PatchingStatus = std::move(report.PatchingStatus);
  out.DryRun = report.DryRun;
  // The member pointer tells keyed() which member is the key, and the function makes the value
  // from the rest of the entry.
  out.PatchedMachines = keyed<PatchedMachine>(report.PatchedMachines, &patchedMachine::ID, to_patched);
  out.NotPatchedMachines = keyed<NotPatchedMachine>(report.NotPatchedMachines, &notPatchedMachine::ID, to_not_patched);
  // Without hook results in the answer the output has none either; the empty maps of host_hooks
  // appear only inside results that were received.
  if (report.HookResults) {
    hookResults& hooks = *report.HookResults;
    // Creates the results inside the output and fills them in place through the reference.
    auto& results = out.HookResults.emplace();
    results.PreHooks = std::move(hooks.PreHooks);
    results.PostHooks = std::move(hooks.PostHooks);
    results.PreHostHooks = host_hooks(hooks.PreHostHooks);
    results.PostHostHooks = host_hooks(hooks.PostHostHooks);
  }
  return out;
}

cli::Handler createReportHandler(cli::Service& svc, const std::string& operation) {
  // The query is built once, when the handler is made, and kept in it for each later call. The
  // service is held by reference, so it has to outlive the handler.
  return [&svc, query = gqlapi::Query(operation)](gqlapi::Vars vars) -> vl::Status {
    // A new report for each call, so members absent from one answer cannot keep values from an
    // earlier one.
    eventReport report;
    // A failed run or decoding returns here, before anything of the report is printed.
    VL_TRY(svc.API->Run(query, &vars, gqlapi::DecodeSink(json::ref(report))));
    return gqlapi::PrettyPrint(reshape_report(std::move(report)), svc.Output);
  };
}

}  // namespace vl::cmd::event
