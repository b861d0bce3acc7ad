/*
 * Plain data records for the report: PatchingReport holds the event's own values and two maps, one
 * for patched and one for not patched machines, plus the optional hook results. Each of the three
 * types offers a describe() for its JSON descriptor.
 */
#pragma once
// The printed form of an event report: the event's window and status and the
// outcome per machine, keyed by machine id.

#include <optional>
#include <string>

#include "platform/json/codec.hpp"
#include "platform/json/timestamp.hpp"
#include "sdk/hook/hook.hpp"

namespace vl::sdk::event {

// Carries no machine id of its own; the id is the key in PatchedMachines, so keep the two together
// when copying an entry out.
struct PatchedMachine {
  std::string Status;
  std::optional<std::string> InternalStatus;
  vl::json::List<std::string> Installed;
  vl::json::List<std::string> Failed;
  vl::json::List<std::string> Removed;
  vl::json::List<std::string> Updated;
  vl::json::List<std::string> Available;
  std::optional<std::string> Error;
  std::optional<vl::json::Timestamp> StartTime;
  std::optional<vl::json::Timestamp> EndTime;
  std::optional<std::string> ActionTaken;
  std::optional<std::string> Name;

  static const vl::json::RecordDesc& describe();
};

// Has no package lists, times or error, unlike PatchedMachine.
struct NotPatchedMachine {
  std::string Status;
  std::optional<std::string> InternalStatus;
  std::optional<std::string> Name;
  std::optional<std::string> ActionTaken;

  static const vl::json::RecordDesc& describe();
};

struct PatchingReport {
  std::optional<std::string> ID;
  std::optional<std::string> Owner;
  std::string CustomerID;
  std::optional<std::string> CustomerName;
  std::string TimeZone;
  // The window and the start and end times below are separate pairs, and any of the four may be
  // absent.
  std::optional<vl::json::Timestamp> WindowStartTime;
  std::optional<vl::json::Timestamp> WindowEndTime;
  std::optional<vl::json::Timestamp> StartTime;
  std::optional<vl::json::Timestamp> EndTime;
  std::optional<std::string> PlanID;
  std::optional<std::string> PatchingStatus;
  bool DryRun = false;
  bool EnableBaseline = false;
  vl::json::Map<PatchedMachine> PatchedMachines;
  vl::json::Map<NotPatchedMachine> NotPatchedMachines;
  std::optional<hook::Results> HookResults;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::event
