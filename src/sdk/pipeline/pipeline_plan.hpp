/*
 * Holds the settings of a plan placed directly in a pipeline as plain data, and offers a record
 * description that ties them to JSON.
 */
#pragma once
// A plan entry of a pipeline, with its delay, policy and stage.

#include <optional>
#include <string>

#include "platform/json/codec.hpp"
#include "sdk/client/smartint.hpp"
#include "sdk/hook/hook.hpp"
#include "sdk/machinetag/machines_tag.hpp"
#include "sdk/plan/plan.hpp"

namespace vl::sdk::pipeline {

// A separate type from plan::Plan: it has no schedule of its own, and carries delay, policy and
// stage itself.
struct Plan {
  std::string ID;
  std::optional<client::SmartInt> PatchDelay;
  std::optional<std::string> Policy;
  bool RunImmediately = false;
  std::optional<std::string> Stage;
  vl::json::List<plan::PlanMachine> Machines;
  std::optional<client::SmartInt> Parallel;
  std::optional<std::string> Name;
  std::optional<machinetag::MachinesTag> MachinesTag;
  bool DryRun = false;
  bool LinuxSecurityOnly = false;
  std::optional<std::string> WindowsUpdateCategory;
  std::optional<std::string> WindowsUpdateSeverity;
  vl::json::List<hook::Hook> PreHooks;
  vl::json::List<hook::Hook> PostHooks;
  std::optional<std::string> Description;
  // Not optional, unlike Parallel and PatchDelay, so this member cannot tell "not given" apart by
  // being unset.
  client::SmartInt WindowLength;
  std::optional<std::string> S3CustomScript;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::pipeline
