#pragma once
// A patching plan: its schedule window, machines or machine selector, hooks
// and patch options; and one machine of a plan (or of a pipeline's plan) with
// its order and hooks.

#include <optional>
#include <string>

#include "platform/json/codec.hpp"
#include "platform/json/timestamp.hpp"
#include "sdk/client/smartint.hpp"
#include "sdk/hook/hook.hpp"
#include "sdk/machinetag/machines_tag.hpp"
#include "sdk/metadata/key_value_pair.hpp"
#include "sdk/webhook/param.hpp"

namespace vl::sdk::plan {

// One machine of a plan (or of a pipeline's plan) with its order and hooks.
struct PlanMachine {
  std::string ID;
  std::optional<client::SmartInt> Order;
  bool Exclude = false;
  vl::json::List<hook::Hook> PreHostHooks;
  vl::json::List<hook::Hook> PostHostHooks;
  std::optional<std::string> Name;
  std::optional<std::string> S3CustomScript;

  static const vl::json::RecordDesc& describe();
};

// A patching plan.
struct Plan {
  std::string ID;
  std::string Owner;  // never selected, so it comes back empty
  std::string CustomerID;
  std::string CronWindowStart;
  std::string TimeZone;
  vl::json::Timestamp CreatedAt;
  vl::json::Timestamp UpdatedAt;
  // Entries are references: a null entry stays in the list.
  vl::json::List<std::optional<PlanMachine>> Machines;
  vl::json::List<std::string> NotificationGroups;
  std::optional<client::SmartInt> Parallel;
  std::optional<std::string> Name;
  std::optional<machinetag::MachinesTag> MachinesTagStr;
  bool DryRun = false;
  std::optional<std::string> RebootPolicy;
  bool LinuxSecurityOnly = false;
  std::optional<std::string> WindowsUpdateCategory;
  std::optional<std::string> WindowsUpdateSeverity;
  vl::json::List<hook::Hook> PreHooks;
  vl::json::List<hook::Hook> PostHooks;
  std::optional<std::string> Description;
  client::SmartInt WindowLength;
  std::optional<std::string> OnHoldStart;
  std::optional<std::string> OnHoldEnd;
  bool ManualApproval = false;
  std::optional<client::SmartInt> UpcomingNotificationTime;
  std::optional<std::string> S3CustomScript;
  vl::json::List<webhook::Param> WebhookInputs;
  vl::json::List<metadata::KeyValuePair> Metadata;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::plan
