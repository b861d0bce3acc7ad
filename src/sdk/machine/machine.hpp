#pragma once
// A managed machine and one page of the machine list; how the service
// reaches a machine, and the outcome of its most recent patching and package
// scan.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/codec.hpp"
#include "platform/json/timestamp.hpp"
#include "sdk/machine/agent_info.hpp"
#include "sdk/metadata/key_value_pair.hpp"

namespace vl::sdk::machine {

// How the service reaches a machine.
struct MachineAccess {
  std::string SSMMachineID;
  std::optional<std::string> IamRole;
  std::optional<std::string> Region;
  std::optional<std::string> ProxyIamRole;

  static const vl::json::RecordDesc& describe();
};

// The outcome of a machine's most recent patching and package scan.
struct LastPatching {
  std::string EventID;
  std::string Status;
  std::optional<std::string> InternalStatus;
  std::optional<std::string> ActionTaken;

  static const vl::json::RecordDesc& describe();
};

struct LastPackageScan {
  std::string Error;
  std::string S3Location;
  vl::json::Timestamp Time;

  static const vl::json::RecordDesc& describe();
};

// A managed machine.
struct Machine {
  std::string ID;
  std::string Owner;  // never selected, so it comes back empty
  std::string CustomerID;
  MachineAccess Access;
  std::optional<std::string> Provider;
  // Plain strings, passed through exactly as the service sends them.
  std::string UpdatedAt;
  std::string CreatedAt;
  std::optional<std::string> Name;
  std::optional<std::string> Description;
  std::optional<std::string> S3CustomScript;
  std::optional<std::string> CustomDocumentArn;
  std::optional<std::string> UpdateSeverity;
  std::optional<std::string> PublishedDaysOld;
  std::optional<std::string> UpdateCategory;
  std::optional<bool> AllowReboot;
  std::string RebootPolicy;
  std::optional<std::string> IncludeKbs;
  std::optional<std::string> ExcludeKbs;
  std::optional<machine::LastPatching> LastPatching;
  std::optional<std::string> PingStatus;
  std::optional<std::string> PingError;
  std::optional<SSMInformation> SSMMetadata;
  vl::json::List<std::string> Plans;
  vl::json::List<std::string> Pipelines;
  std::optional<AzureInformation> AzureMetadata;
  bool AddedDynamically = false;
  std::optional<std::string> InstanceID;
  std::optional<int64_t> HostCollectorInvoked;
  std::optional<std::string> Assignee;
  std::optional<machine::LastPackageScan> LastPackageScan;
  vl::json::List<metadata::KeyValuePair> Metadata;

  static const vl::json::RecordDesc& describe();
};

// A present `ContinuationToken` means more pages follow.
struct MachinesBatch {
  vl::json::List<Machine> Machines;
  std::optional<std::string> ContinuationToken;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::machine
