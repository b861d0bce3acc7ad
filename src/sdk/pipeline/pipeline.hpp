#pragma once
// A pipeline: plans run in steps, with shared schedule and notifications.

#include <optional>
#include <string>

#include "platform/json/codec.hpp"
#include "platform/json/timestamp.hpp"
#include "sdk/client/smartint.hpp"
#include "sdk/metadata/key_value_pair.hpp"
#include "sdk/pipeline/pipeline_plan.hpp"
#include "sdk/pipeline/step.hpp"

namespace vl::sdk::pipeline {

struct Pipeline {
  std::string ID;
  std::string Owner;  // never selected, so it comes back empty
  std::string CustomerID;
  std::string CronWindowStart;
  std::string TimeZone;
  vl::json::List<Step> Steps;
  vl::json::List<Plan> Plans;
  std::optional<std::string> Name;
  std::optional<std::string> Description;
  vl::json::List<std::string> NotificationGroups;
  std::optional<client::SmartInt> UpcomingNotificationTime;
  bool EnableBaseline = false;
  vl::json::List<metadata::KeyValuePair> Metadata;
  std::optional<vl::json::Timestamp> UpdatedAt;
  std::optional<vl::json::Timestamp> CreatedAt;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::pipeline
