/*
 * Describes one machine entry, used by standalone plans and by both kinds of pipeline plan, so a
 * key changed here affects all three.
 */
#include "sdk/plan/plan_machine.hpp"

namespace vl::sdk::plan {

const vl::json::RecordDesc& PlanMachine::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using P = PlanMachine;
  // Only id lacks OmitEmpty. Order is optional and can be unset, while Exclude is a plain bool
  // that starts as false.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<P>("PlanMachine", {
                                             field<&P::ID>("id"),
                                             field<&P::Order>("order", OmitEmpty),
                                             field<&P::Exclude>("exclude", OmitEmpty),
                                             field<&P::PreHostHooks>("pre_host_hooks", OmitEmpty),
                                             field<&P::PostHostHooks>("post_host_hooks", OmitEmpty),
                                             field<&P::Name>("name", OmitEmpty),
                                             field<&P::S3CustomScript>("s3_custom_script", OmitEmpty),
                                         });
  return kDesc;
}

}  // namespace vl::sdk::plan
