#pragma once
// The hook statuses of an event, as printed in event reports.

#include <cstdint>

#include "platform/json/record.hpp"

namespace vl::sdk::hook {

struct Results {
  vl::json::List<int64_t> PreHooks;
  vl::json::List<int64_t> PostHooks;
  // Keyed by machine id.
  vl::json::Map<vl::json::List<int64_t>> PreHostHooks;
  vl::json::Map<vl::json::List<int64_t>> PostHostHooks;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::hook
