#pragma once
// How the service reaches a machine.

#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace vl::sdk::machine {

struct MachineAccess {
  std::string SSMMachineID;
  std::optional<std::string> IamRole;
  std::optional<std::string> Region;
  std::optional<std::string> ProxyIamRole;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::machine
