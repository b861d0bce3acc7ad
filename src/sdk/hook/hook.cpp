/*
 * Describes a hook to the JSON codec; the descriptor is made on first use and shared.
 */
#include "sdk/hook/hook.hpp"

namespace vl::sdk::hook {

const vl::json::RecordDesc& Hook::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // Type and source are written even when empty. StatusCode is a plain optional integer, so it
  // does not go through SmartInt's handling of quoted numbers.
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

}  // namespace vl::sdk::hook
