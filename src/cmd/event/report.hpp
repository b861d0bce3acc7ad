#pragma once
// Fetching an event's or scan event's report: sent in list form, printed
// keyed by machine id. The report commands are rows of the command table.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/service.hpp"
#include "cli/wrappers.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/codec.hpp"
#include "platform/json/timestamp.hpp"
#include "sdk/event/patching_report.hpp"

namespace vl::cmd::event {

// The report as the service sends it: machines and host hooks as lists of
// entries that carry their machine id. Received only, never printed.
struct patchedMachine {
  std::string ID;
  std::string Status;
  json::List<std::string> Installed;
  json::List<std::string> Failed;
  json::List<std::string> Removed;
  json::List<std::string> Updated;
  json::List<std::string> Available;
  std::optional<std::string> Error;
  std::optional<json::Timestamp> StartTime;
  std::optional<json::Timestamp> EndTime;
  std::optional<std::string> ActionTaken;
  std::optional<std::string> Name;

  static const json::RecordDesc& describe();
};

struct notPatchedMachine {
  std::string ID;
  std::string Status;
  std::optional<std::string> Name;

  static const json::RecordDesc& describe();
};

struct hostHookResult {
  std::string MachineID;
  json::List<int64_t> Statuses;

  static const json::RecordDesc& describe();
};

struct hookResults {
  json::List<int64_t> PreHooks;
  json::List<int64_t> PostHooks;
  json::List<hostHookResult> PreHostHooks;
  json::List<hostHookResult> PostHostHooks;

  static const json::RecordDesc& describe();
};

struct eventReport {
  std::optional<std::string> ID;
  // Never selected, so it always arrives absent.
  std::optional<std::string> Owner;
  std::string CustomerID;
  std::optional<json::Timestamp> WindowStartTime;
  std::optional<json::Timestamp> WindowEndTime;
  std::optional<json::Timestamp> StartTime;
  std::optional<json::Timestamp> EndTime;
  std::optional<std::string> PlanID;
  std::optional<std::string> PatchingStatus;
  bool DryRun = false;
  json::List<patchedMachine> PatchedMachines;
  json::List<notPatchedMachine> NotPatchedMachines;
  std::optional<hookResults> HookResults;

  static const json::RecordDesc& describe();
};

// The printed form of a received report: machines and host hooks keyed by
// machine id (a later entry of an id replaces an earlier one); absent lists
// stay absent, empty ones become empty maps. `report` is emptied on the way.
sdk::event::PatchingReport reshape_report(eventReport&& report);

// The handler of the two fetch commands: runs the query `operation` and
// prints the reshaped report.
cli::Handler createReportHandler(cli::Service& svc, const std::string& operation);

}  // namespace vl::cmd::event
