/*
 * Describes an event's pipeline position to the JSON codec through a descriptor built once.
 */
#include "sdk/event/pipeline_step_info.hpp"

namespace vl::sdk::event {

const vl::json::RecordDesc& PipelineStepInfo::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using P = PipelineStepInfo;
  // First and Current are plain strings, so a missing key and an empty one look alike after
  // reading; Prev and Next can be unset.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<P>("PipelineStepInfo", {
                                                  field<&P::First>("first", OmitEmpty),
                                                  field<&P::Current>("current", OmitEmpty),
                                                  field<&P::Prev>("prev", OmitEmpty),
                                                  field<&P::Next>("next", OmitEmpty),
                                              });
  return kDesc;
}

}  // namespace vl::sdk::event
