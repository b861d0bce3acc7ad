#pragma once
// A notification group: where and for which events and levels to notify.

#include <optional>
#include <string>

#include "platform/json/record.hpp"
#include "sdk/notification/notification.hpp"

namespace vl::sdk::notification {

struct NotificationGroup {
  std::string ID;
  std::string Owner;  // never selected, so it comes back empty
  std::string CustomerID;
  std::string Name;
  vl::json::List<Notification> Notifications;
  vl::json::List<std::string> NotificationEvents;
  vl::json::List<std::string> Levels;
  std::optional<std::string> CreatedAt;
  std::optional<std::string> UpdatedAt;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::notification
