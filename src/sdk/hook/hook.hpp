#pragma once
// A pre- or post-patching hook of a plan, event or machine, and the hook
// statuses of an event as event reports print them.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/codec.hpp"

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

// The hook statuses of an event, as printed in event reports.
struct Results {
  vl::json::List<int64_t> PreHooks;
  vl::json::List<int64_t> PostHooks;
  // Keyed by machine id.
  vl::json::Map<vl::json::List<int64_t>> PreHostHooks;
  vl::json::Map<vl::json::List<int64_t>> PostHostHooks;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::hook
