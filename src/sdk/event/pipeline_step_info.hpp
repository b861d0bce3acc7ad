#pragma once
// An event's position in its pipeline.

#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace vl::sdk::event {

struct PipelineStepInfo {
  std::string First;
  std::string Current;
  std::optional<std::string> Prev;
  std::optional<std::string> Next;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::event
