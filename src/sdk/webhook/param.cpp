/*
 * Maps the three webhook strings to their JSON keys, in the order listed; the static table is
 * built on the first call and shared by later ones.
 */
#include "sdk/webhook/param.hpp"

namespace vl::sdk::webhook {

const vl::json::RecordDesc& Param::describe() {
  using vl::json::field;
  static const vl::json::RecordDesc kDesc =
      vl::json::record<Param>("Param", {
                                           field<&Param::TriggerType>("trigger_type"),
                                           field<&Param::Payload>("payload"),
                                           field<&Param::PayloadType>("payload_type"),
                                       });
  return kDesc;
}

}  // namespace vl::sdk::webhook
