#pragma once
// A notification group: where and for which events and levels to notify,
// and its delivery channels.

#include <optional>
#include <string>

#include "platform/json/codec.hpp"

namespace vl::sdk::notification {

// One delivery channel of a notification group.
struct EmailConfig {
  std::string Address;
  bool IsExternal = false;

  static const vl::json::RecordDesc& describe();
};

struct Notification {
  std::string Type;
  std::optional<std::string> WebHookUrl;
  std::optional<std::string> Channel;
  // Qualified because the member shares its type's name.
  std::optional<notification::EmailConfig> EmailConfig;
  std::optional<std::string> RoutingKey;
  bool OverrideSettings = false;
  vl::json::List<std::string> NotificationEvents;
  vl::json::List<std::string> Levels;

  static const vl::json::RecordDesc& describe();
};

// A notification group: where and for which events and levels to notify.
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
