#pragma once
// A pre- or post-patching hook of a plan, event or machine.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace vl::sdk::hook {

struct Hook {
  std::string Type;
  std::string Source;
  std::optional<std::string> Method;
  std::optional<int64_t> StatusCode;
  std::optional<std::string> Name;
  std::optional<std::string> CmdlineParams;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::hook
