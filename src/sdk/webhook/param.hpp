#pragma once
// One webhook input or output of a plan or event.

#include <string>

#include "platform/json/codec.hpp"

namespace vl::sdk::webhook {

struct Param {
  std::string TriggerType;
  std::string Payload;
  std::string PayloadType;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::webhook
