#pragma once
// A managed machine, and one page of the machine list.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.hpp"
#include "sdk/machine/agent_info.hpp"
#include "sdk/machine/machine_access.hpp"
#include "sdk/machine/machine_history.hpp"
#include "sdk/metadata/key_value_pair.hpp"

namespace vl::sdk::machine {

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
