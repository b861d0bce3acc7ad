/*
 * Maps plans and their machines to JSON by listing, for each struct, which member goes under which
 * key. Each describe() builds its table on the first call and hands out the same one afterwards.
 * The tables hold no plan data, only the mapping, so one serves every instance. A plan's machines
 * have their own table, separate from the plan's.
 */
#include "sdk/plan/plan.hpp"

namespace vl::sdk::plan {

// A member added to Plan stays out of this mapping until it gets an entry here. The key is written
// out separately from the member's name, so the two may differ: MachinesTagStr goes under
// "machines_tag".
const vl::json::RecordDesc& Plan::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // A function-local static is initialised once, even when several threads make the first call
  // together. Five entries lack OmitEmpty: id, cron_window_start, created_at, updated_at and
  // machines.
  static const vl::json::RecordDesc kDesc = vl::json::record<Plan>(
      "Plan", {
                  field<&Plan::ID>("id"),
                  field<&Plan::Owner>("owner", OmitEmpty),
                  field<&Plan::CustomerID>("customer_id", OmitEmpty),
                  field<&Plan::CronWindowStart>("cron_window_start"),
                  field<&Plan::TimeZone>("time_zone", OmitEmpty),
                  field<&Plan::CreatedAt>("created_at"),
                  field<&Plan::UpdatedAt>("updated_at"),
                  field<&Plan::Machines>("machines"),
                  field<&Plan::NotificationGroups>("notification_groups", OmitEmpty),
                  field<&Plan::Parallel>("parallel", OmitEmpty),
                  field<&Plan::Name>("name", OmitEmpty),
                  field<&Plan::MachinesTagStr>("machines_tag", OmitEmpty),
                  field<&Plan::DryRun>("dry_run", OmitEmpty),
                  field<&Plan::RebootPolicy>("reboot_policy", OmitEmpty),
                  field<&Plan::LinuxSecurityOnly>("linux_security_only", OmitEmpty),
                  field<&Plan::WindowsUpdateCategory>("windows_update_category", OmitEmpty),
                  field<&Plan::WindowsUpdateSeverity>("windows_update_severity", OmitEmpty),
                  field<&Plan::PreHooks>("pre_hooks", OmitEmpty),
                  field<&Plan::PostHooks>("post_hooks", OmitEmpty),
                  field<&Plan::Description>("description", OmitEmpty),
                  field<&Plan::WindowLength>("window_length", OmitEmpty),
                  field<&Plan::OnHoldStart>("on_hold_start", OmitEmpty),
                  field<&Plan::OnHoldEnd>("on_hold_end", OmitEmpty),
                  field<&Plan::ManualApproval>("manual_approval", OmitEmpty),
                  field<&Plan::UpcomingNotificationTime>("upcoming_notification_time", OmitEmpty),
                  field<&Plan::S3CustomScript>("s3_custom_script", OmitEmpty),
                  field<&Plan::WebhookInputs>("webhook_inputs", OmitEmpty),
                  field<&Plan::Metadata>("metadata", OmitEmpty),
              });
  // Returning a reference is sound because the static outlives the call.
  return kDesc;
}

const vl::json::RecordDesc& PlanMachine::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using P = PlanMachine;
  // Only id lacks OmitEmpty here; a machine's other entries all carry it.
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
