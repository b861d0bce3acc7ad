#pragma once
// What the customer subcommands get back: onboarding status and installer
// keys. Their JSON keys are also the fields the documents select.

#include <optional>
#include <string>

#include "platform/json/codec.hpp"

namespace vl::cmd::customer {

struct customerOnboarding {
  std::string CustomerID;
  std::string CustomerName;
  std::string Status;  // COMPLETE, FAILED, WAITING or PARTIAL
  std::optional<std::string> StatusDetails;
  std::optional<bool> LogsEncryption;
  std::optional<std::string> LogsRegion;

  static const vl::json::RecordDesc& describe();
};

// A new installer key; the service returns the secret only when the key is
// generated.
struct installerKey {
  std::string CustomerID;
  std::string KeyID;
  std::string Secret;

  static const vl::json::RecordDesc& describe();
};

// A registered installer key as listed: never its secret.
struct installerKeyMetadata {
  std::string CustomerID;
  std::string KeyID;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::cmd::customer
