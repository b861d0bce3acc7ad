/*
 * Builds the event's JSON descriptor once, from the member list shared with extending records.
 */
#include "sdk/event/event.hpp"

#include "sdk/event/event_fields.hpp"

namespace vl::sdk::event {

const vl::json::RecordDesc& Event::describe() {
  static const vl::json::RecordDesc kDesc("Event", event_fields<Event>());
  return kDesc;
}

}  // namespace vl::sdk::event
