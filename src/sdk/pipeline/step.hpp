/*
 * Models a pipeline step as data: a Step owns its StepPlan entries by value, and each of the two
 * types supplies its own record description. Timing, policy and stage belong to the step, so the
 * plans inside it share them.
 */
#pragma once
// One step of a pipeline and the plans run in it.

#include <optional>
#include <string>

#include "platform/json/codec.hpp"
#include "sdk/client/smartint.hpp"
#include "sdk/hook/hook.hpp"
#include "sdk/machinetag/machines_tag.hpp"
#include "sdk/metadata/key_value_pair.hpp"
#include "sdk/plan/plan.hpp"

namespace vl::sdk::pipeline {

// Has no delay, policy or stage, which pipeline::Plan keeps per plan; in exchange it adds a reboot
// policy, notification groups and metadata.
struct StepPlan {
  std::string ID;
  vl::json::List<plan::PlanMachine> Machines;
  std::optional<client::SmartInt> Parallel;
  std::optional<std::string> Name;
  std::optional<machinetag::MachinesTag> MachinesTag;
  bool DryRun = false;
  std::optional<std::string> RebootPolicy;
  bool LinuxSecurityOnly = false;
  std::optional<std::string> WindowsUpdateCategory;
  std::optional<std::string> WindowsUpdateSeverity;
  vl::json::List<hook::Hook> PreHooks;
  vl::json::List<hook::Hook> PostHooks;
  std::optional<std::string> Description;
  client::SmartInt WindowLength;
  vl::json::List<std::string> NotificationGroups;
  bool OverrideNotifications = false;
  std::optional<std::string> S3CustomScript;
  vl::json::List<metadata::KeyValuePair> Metadata;

  static const vl::json::RecordDesc& describe();
};

struct Step {
  std::optional<std::string> Description;
  vl::json::List<StepPlan> Plans;
  // Unset and zero are different states here: an empty optional holds no delay at all.
  std::optional<client::SmartInt> StepDelay;
  bool RunImmediately = false;
  std::optional<std::string> Policy;
  std::optional<std::string> Stage;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::pipeline
