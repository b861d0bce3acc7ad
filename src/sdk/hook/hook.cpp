/*
 * Defines the JSON field tables for Hook and Results, pairing each member with its key and
 * options. Each table is built inside its describe() and handed out by reference.
 */
#include "sdk/hook/hook.hpp"

namespace vl::sdk::hook {

const vl::json::RecordDesc& Hook::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // Built on the first call and reused afterwards; the language makes concurrent first calls wait
  // for it. Type and source are the two fields without OmitEmpty, matching the two members that
  // aren't optional.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<Hook>("Hook", {
                                         field<&Hook::Type>("type"),
                                         field<&Hook::Source>("source"),
                                         field<&Hook::Method>("method", OmitEmpty),
                                         field<&Hook::StatusCode>("status_code", OmitEmpty),
                                         field<&Hook::Name>("name", OmitEmpty),
                                         field<&Hook::CmdlineParams>("cmdline_params", OmitEmpty),
                                     });
  return kDesc;
}

const vl::json::RecordDesc& Results::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // All four lists and maps carry OmitEmpty. The host entries map a machine id to its list of
  // statuses.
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
