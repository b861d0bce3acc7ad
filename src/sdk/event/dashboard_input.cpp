/*
 * Describes the dashboard query's input to the JSON codec; the descriptor is built on the first
 * call and shared afterwards.
 */
#include "sdk/event/dashboard_input.hpp"

namespace vl::sdk::event {

const vl::json::RecordDesc& EventsDashboardInput::describe() {
  using vl::json::field;
  using I = EventsDashboardInput;
  // Only customer_ids carries OmitEmpty, so an empty list leaves the key out, while both dates are
  // written even as empty strings.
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
