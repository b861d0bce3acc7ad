#include "sdk/event/event.hpp"

#include "sdk/event/event_fields.hpp"

namespace vl::sdk::event {

const vl::json::RecordDesc& Event::describe() {
  static const vl::json::RecordDesc kDesc("Event", event_fields<Event>());
  return kDesc;
}

const vl::json::RecordDesc& PipelineStepInfo::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using P = PipelineStepInfo;
  static const vl::json::RecordDesc kDesc =
      vl::json::record<P>("PipelineStepInfo", {
                                                  field<&P::First>("first", OmitEmpty),
                                                  field<&P::Current>("current", OmitEmpty),
                                                  field<&P::Prev>("prev", OmitEmpty),
                                                  field<&P::Next>("next", OmitEmpty),
                                              });
  return kDesc;
}

const vl::json::RecordDesc& EventMachine::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using M = EventMachine;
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

const vl::json::RecordDesc& EventsDashboardInput::describe() {
  using vl::json::field;
  using I = EventsDashboardInput;
  static const vl::json::RecordDesc kDesc =
      vl::json::record<I>("EventsDashboardInput", {
                                                      field<&I::StartDate>("start_date"),
                                                      field<&I::EndDate>("end_date"),
                                                      field<&I::CustomerIds>("customer_ids", vl::json::OmitEmpty),
                                                      field<&I::Status>("status"),
                                                  });
  return kDesc;
}

}  // namespace vl::sdk::event
