#pragma once
// The outcome of a machine's most recent patching and package scan.

#include <optional>
#include <string>

#include "platform/json/record.hpp"
#include "platform/json/timestamp.hpp"

namespace vl::sdk::machine {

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

}  // namespace vl::sdk::machine
