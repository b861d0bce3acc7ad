#pragma once
// A free key/value pair attached to machines, plans, pipelines and events.

#include <string>

#include "platform/json/codec.hpp"

namespace vl::sdk::metadata {

struct KeyValuePair {
  std::string Key;
  std::string Value;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::metadata
