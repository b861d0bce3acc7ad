#pragma once
// The event that the event commands read and print: the library's event
// with the events of every step of its pipeline.

#include "platform/json/codec.hpp"
#include "sdk/event/event.hpp"

namespace vl::sdk::typehelper {

// One step of the event's pipeline. Its events carry no steps of their own,
// which ends the nesting.
struct pipelineStep {
  vl::json::List<sdk::event::Event> Events;

  static const vl::json::RecordDesc& describe();
};

// Written and selected like `sdk::event::Event`, with "pipeline_steps" after
// "pipeline_id".
struct Event : sdk::event::Event {
  vl::json::List<pipelineStep> PipelineSteps;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::typehelper
