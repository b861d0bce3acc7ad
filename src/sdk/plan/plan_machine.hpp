#pragma once
// One machine of a plan (or of a pipeline's plan) with its order and hooks.

#include <optional>
#include <string>

#include "platform/json/record.hpp"
#include "sdk/client/smartint.hpp"
#include "sdk/hook/hook.hpp"

namespace vl::sdk::plan {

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

}  // namespace vl::sdk::plan
