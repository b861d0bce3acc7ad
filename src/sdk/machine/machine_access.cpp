/*
 * Maps the members of MachineAccess to JSON keys through one descriptor, which the first
 * describe() call builds and later calls reuse.
 */
#include "sdk/machine/machine_access.hpp"

namespace vl::sdk::machine {

const vl::json::RecordDesc& MachineAccess::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // Only ssm_machine_id goes without OmitEmpty; the three optional members all carry it.
  static const vl::json::RecordDesc kDesc = vl::json::record<MachineAccess>(
      "MachineAccess", {
                           field<&MachineAccess::SSMMachineID>("ssm_machine_id"),
                           field<&MachineAccess::IamRole>("iam_role", OmitEmpty),
                           field<&MachineAccess::Region>("region", OmitEmpty),
                           field<&MachineAccess::ProxyIamRole>("proxy_iam_role", OmitEmpty),
                       });
  return kDesc;
}

}  // namespace vl::sdk::machine
