/*
 * Describes one machine of an event to the JSON codec, with the link back to the event
 * deliberately left out.
 */
#include "sdk/event/event_machine.hpp"

namespace vl::sdk::event {

const vl::json::RecordDesc& EventMachine::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using M = EventMachine;
  // EventStruct is listed as excluded instead of being given a key. Event is only forward-declared
  // here, which is enough for a shared pointer, and event.hpp already includes this record's
  // header, so including it in return would form a cycle. Only id is written even when empty.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<M>("EventMachine", {
                                              field<&M::ID>("id"),
                                              field<&M::Status>("status", OmitEmpty),
                                              field<&M::InternalStatus>("internal_status", OmitEmpty),
                                              field<&M::Order>("order", OmitEmpty),
                                              vl::json::excluded<&M::EventStruct>(),
                                              field<&M::PreHostHooks>("pre_host_hooks", OmitEmpty),
                                              field<&M::PostHostHooks>("post_host_hooks", OmitEmpty),
                                              field<&M::Name>("name", OmitEmpty),
                                              field<&M::S3CustomScript>("s3_custom_script", OmitEmpty),
                                              field<&M::Assignee>("assignee", OmitEmpty),
                                              field<&M::ActionTaken>("action_taken", OmitEmpty),
                                          });
  return kDesc;
}

}  // namespace vl::sdk::event
