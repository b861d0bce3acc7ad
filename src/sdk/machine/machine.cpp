/*
 * Defines the JSON field tables for a machine, its nested records and a page of machines.
 * MachinesBatch holds a list of Machine, and Machine in turn holds its access data and, when
 * present, its last patching and last package scan. Each describe() builds its own table once and
 * returns a reference to it, so callers share one table per type. A member added to one of these
 * structs has to be added to its table as well, since the tables name every member by hand.
 */
#include "sdk/machine/machine.hpp"

namespace vl::sdk::machine {

const vl::json::RecordDesc& Machine::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using M = Machine;
  // A function-local static is built on the first call, even with several threads calling, and the
  // returned reference stays valid until static objects are destroyed at exit. The entries follow
  // the declaration order of the struct.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<M>("Machine", {
                                         field<&M::ID>("id", OmitEmpty),
                                         field<&M::Owner>("owner", OmitEmpty),
                                         field<&M::CustomerID>("customer_id", OmitEmpty),
                                         field<&M::Access>("access"),
                                         field<&M::Provider>("provider", OmitEmpty),
                                         field<&M::UpdatedAt>("updated_at", OmitEmpty),
                                         field<&M::CreatedAt>("created_at", OmitEmpty),
                                         field<&M::Name>("name", OmitEmpty),
                                         field<&M::Description>("description", OmitEmpty),
                                         field<&M::S3CustomScript>("s3_custom_script", OmitEmpty),
                                         field<&M::CustomDocumentArn>("custom_document_arn", OmitEmpty),
                                         field<&M::UpdateSeverity>("update_severity", OmitEmpty),
                                         field<&M::PublishedDaysOld>("published_days_old", OmitEmpty),
                                         field<&M::UpdateCategory>("update_category", OmitEmpty),
                                         field<&M::AllowReboot>("allow_reboot", OmitEmpty),
                                         field<&M::RebootPolicy>("reboot_policy", OmitEmpty),
                                         field<&M::IncludeKbs>("include_kbs", OmitEmpty),
                                         field<&M::ExcludeKbs>("exclude_kbs", OmitEmpty),
                                         field<&M::LastPatching>("last_patching", OmitEmpty),
                                         field<&M::PingStatus>("ping_status", OmitEmpty),
                                         field<&M::PingError>("ping_error", OmitEmpty),
                                         field<&M::SSMMetadata>("ssm_metadata", OmitEmpty),
                                         field<&M::Plans>("plans", OmitEmpty),
                                         field<&M::Pipelines>("pipelines", OmitEmpty),
                                         field<&M::AzureMetadata>("azure_info", OmitEmpty),
                                         field<&M::AddedDynamically>("added_dynamically", OmitEmpty),
                                         field<&M::InstanceID>("instance_id", OmitEmpty),
                                         field<&M::HostCollectorInvoked>("host_collector_invoked", OmitEmpty),
                                         field<&M::Assignee>("assignee", OmitEmpty),
                                         field<&M::LastPackageScan>("last_package_scan", OmitEmpty),
                                         field<&M::Metadata>("metadata", OmitEmpty),
                                     });
  return kDesc;
}

const vl::json::RecordDesc& MachinesBatch::describe() {
  using vl::json::field;
  // The machine list has no OmitEmpty, while the token does. A reader going through pages should
  // stop when the token is absent, not when a page has no machines.
  static const vl::json::RecordDesc kDesc = vl::json::record<MachinesBatch>(
      "MachinesBatch", {
                           field<&MachinesBatch::Machines>("machines"),
                           field<&MachinesBatch::ContinuationToken>("continuation_token", vl::json::OmitEmpty),
                       });
  return kDesc;
}

const vl::json::RecordDesc& MachineAccess::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // Only the SSM machine id is a plain string without OmitEmpty; the role, region and proxy role
  // are optional.
  static const vl::json::RecordDesc kDesc = vl::json::record<MachineAccess>(
      "MachineAccess", {
                           field<&MachineAccess::SSMMachineID>("ssm_machine_id"),
                           field<&MachineAccess::IamRole>("iam_role", OmitEmpty),
                           field<&MachineAccess::Region>("region", OmitEmpty),
                           field<&MachineAccess::ProxyIamRole>("proxy_iam_role", OmitEmpty),
                       });
  return kDesc;
}

const vl::json::RecordDesc& LastPatching::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // EventID and Status are plain strings, so here an empty string stands for no value.
  // InternalStatus and ActionTaken can be truly absent.
  static const vl::json::RecordDesc kDesc = vl::json::record<LastPatching>(
      "LastPatching", {
                          field<&LastPatching::EventID>("event_id", OmitEmpty),
                          field<&LastPatching::Status>("status", OmitEmpty),
                          field<&LastPatching::InternalStatus>("internal_status", OmitEmpty),
                          field<&LastPatching::ActionTaken>("action_taken", OmitEmpty),
                      });
  return kDesc;
}

const vl::json::RecordDesc& LastPackageScan::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // Time is a plain Timestamp and its entry has no OmitEmpty, unlike the error and the location.
  // Whether a scan exists at all is told by the optional LastPackageScan in Machine.
  static const vl::json::RecordDesc kDesc = vl::json::record<LastPackageScan>(
      "LastPackageScan", {
                             field<&LastPackageScan::Error>("error", OmitEmpty),
                             field<&LastPackageScan::S3Location>("s3_location", OmitEmpty),
                             field<&LastPackageScan::Time>("time"),
                         });
  return kDesc;
}

}  // namespace vl::sdk::machine
