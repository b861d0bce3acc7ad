/*
 * Maps the SSM agent data and the Azure placement of a machine to JSON keys. The two records are
 * independent, each with its own descriptor that is built on the first describe() call and then
 * reused. All members of both are marked OmitEmpty, so a partly filled record shows only what is
 * known.
 */
#include "sdk/machine/agent_info.hpp"

namespace vl::sdk::machine {

const vl::json::RecordDesc& SSMInformation::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using S = SSMInformation;
  // The keys are spelled out rather than derived from the member names, so renaming a member
  // leaves the JSON alone, while changing a string here breaks the match with the other side.
  // IPAddress and IamRole, for example, are tied to ip_address and iam_role only by these lines.
  static const vl::json::RecordDesc kDesc = vl::json::record<S>(
      "SSMInformation",
      {
          field<&S::ActivationID>("activation_id", OmitEmpty),
          field<&S::AgentVersion>("agent_version", OmitEmpty),
          field<&S::AssociationStatus>("association_status", OmitEmpty),
          field<&S::ComputerName>("computer_name", OmitEmpty),
          field<&S::IPAddress>("ip_address", OmitEmpty),
          field<&S::IamRole>("iam_role", OmitEmpty),
          field<&S::InstanceID>("instance_id", OmitEmpty),
          field<&S::IsLatestVersion>("is_latest_version", OmitEmpty),
          field<&S::LastAssociationExecutionDate>("last_association_execution_date", OmitEmpty),
          field<&S::LastPingDateTime>("last_ping_date_time", OmitEmpty),
          field<&S::LastSuccessfulAssociationExecutionDate>("last_successful_association_execution_date", OmitEmpty),
          field<&S::Name>("name", OmitEmpty),
          field<&S::PingStatus>("ping_status", OmitEmpty),
          field<&S::PlatformName>("platform_name", OmitEmpty),
          field<&S::PlatformType>("platform_type", OmitEmpty),
          field<&S::PlatformVersion>("platform_version", OmitEmpty),
          field<&S::RegistrationDate>("registration_date", OmitEmpty),
          field<&S::ResourceType>("resource_type", OmitEmpty),
      });
  return kDesc;
}

const vl::json::RecordDesc& AzureInformation::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using A = AzureInformation;
  // Shares the keys name and instance_id with the SSM record; they do not clash, because Machine
  // nests each record under a key of its own.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<A>("AzureInformation", {
                                                  field<&A::Name>("name", OmitEmpty),
                                                  field<&A::SubscriptionID>("subscription_id", OmitEmpty),
                                                  field<&A::SubscriptionName>("subscription_name", OmitEmpty),
                                                  field<&A::ResourceGroupName>("resource_group_name", OmitEmpty),
                                                  field<&A::InstanceID>("instance_id", OmitEmpty),
                                              });
  return kDesc;
}

}  // namespace vl::sdk::machine
