/*
 * Builds the JSON descriptions of an event and of one pipeline step. The event's hands its one
 * extra member to the shared event field list, and both are built on the first call, then returned
 * by reference.
 */
#include "sdk/typehelper/event_with_steps.hpp"

#include "sdk/event/event_fields.hpp"

namespace vl::sdk::typehelper {

const vl::json::RecordDesc& pipelineStep::describe() {
  static const vl::json::RecordDesc kDesc =
      vl::json::record<pipelineStep>("pipelineStep", {
                                                         vl::json::field<&pipelineStep::Events>("events"),
                                                     });
  return kDesc;
}

const vl::json::RecordDesc& Event::describe() {
  using sdk::event::member_of;
  static const vl::json::RecordDesc kDesc(
      "Event", sdk::event::event_fields<Event>(
                   {member_of<Event, &Event::PipelineSteps>("pipeline_steps", vl::json::OmitEmpty)}));
  return kDesc;
}

}  // namespace vl::sdk::typehelper
