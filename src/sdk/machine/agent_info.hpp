/*
 * Two independent records of optional values, one for the SSM agent and one for Azure. Each has a
 * describe() for its JSON descriptor.
 */
#pragma once
// What the machine's management agents report: the SSM agent data and the
// Azure placement.

#include <optional>
#include <string>

#include "platform/json/codec.hpp"
#include "platform/json/timestamp.hpp"

namespace vl::sdk::machine {

// Everything but IsLatestVersion is optional, so a missing value can be told from an empty string.
struct SSMInformation {
  std::optional<std::string> ActivationID;
  std::optional<std::string> AgentVersion;
  std::optional<std::string> AssociationStatus;
  std::optional<std::string> ComputerName;
  std::optional<std::string> IPAddress;
  std::optional<std::string> IamRole;
  std::optional<std::string> InstanceID;
  // Starts as false, so a value that was never set looks the same as a real false.
  bool IsLatestVersion = false;
  std::optional<vl::json::Timestamp> LastAssociationExecutionDate;
  std::optional<vl::json::Timestamp> LastPingDateTime;
  std::optional<vl::json::Timestamp> LastSuccessfulAssociationExecutionDate;
  std::optional<std::string> Name;
  std::optional<std::string> PingStatus;
  std::optional<std::string> PlatformName;
  std::optional<std::string> PlatformType;
  std::optional<std::string> PlatformVersion;
  std::optional<vl::json::Timestamp> RegistrationDate;
  std::optional<std::string> ResourceType;

  static const vl::json::RecordDesc& describe();
};

// InstanceID and Name also exist in SSMInformation; the two records are filled and read
// separately, so don't take one for the other.
struct AzureInformation {
  std::optional<std::string> Name;
  std::optional<std::string> SubscriptionID;
  std::optional<std::string> SubscriptionName;
  std::optional<std::string> ResourceGroupName;
  std::optional<std::string> InstanceID;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::machine
