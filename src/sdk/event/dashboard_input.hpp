#pragma once
// The input variable of the all-customer event dashboard query.

#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace vl::sdk::event {

struct EventsDashboardInput {
  std::string StartDate;
  std::string EndDate;
  vl::json::List<std::string> CustomerIds;
  std::optional<std::string> Status;  // sent as null when no status was given

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::event
