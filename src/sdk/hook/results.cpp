/*
 * Describes the hook statuses of an event report to the JSON codec.
 */
#include "sdk/hook/results.hpp"

namespace vl::sdk::hook {

const vl::json::RecordDesc& Results::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // The first two keys hold flat lists, the host ones a list per machine: statuses 200 and 500 for
  // machine m1 appear as m1 with the list 200, 500.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<Results>("Results", {
                                               field<&Results::PreHooks>("pre_hooks", OmitEmpty),
                                               field<&Results::PostHooks>("post_hooks", OmitEmpty),
                                               field<&Results::PreHostHooks>("pre_host_hooks", OmitEmpty),
                                               field<&Results::PostHostHooks>("post_host_hooks", OmitEmpty),
                                           });
  return kDesc;
}

}  // namespace vl::sdk::hook
