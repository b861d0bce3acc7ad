/*
 * Declares a channel as one flat record with a type string and optional settings, so nothing in
 * the struct ties Type to the settings that are filled in.
 */
#pragma once
// One delivery channel of a notification group.

#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace vl::sdk::notification {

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

}  // namespace vl::sdk::notification
