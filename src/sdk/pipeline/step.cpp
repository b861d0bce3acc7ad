/*
 * Describes a pipeline step and the plans inside it. A Step holds a list of StepPlan, and timing
 * settings such as delay, policy and stage belong to the step, while machines, hooks and patch
 * options belong to each plan.
 */
#include "sdk/pipeline/step.hpp"

namespace vl::sdk::pipeline {

const vl::json::RecordDesc& StepPlan::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using P = StepPlan;
  // Only id lacks OmitEmpty. Compared with the pipeline's own Plan, this record adds
  // reboot_policy, notification_groups, override_notifications and metadata, and has no
  // patch_delay, policy, stage or run_immediately. A field common to both has to be changed in
  // both descriptors.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<P>("StepPlan", {
                                          field<&P::ID>("id"),
                                          field<&P::Machines>("machines", OmitEmpty),
                                          field<&P::Parallel>("parallel", OmitEmpty),
                                          field<&P::Name>("name", OmitEmpty),
                                          field<&P::MachinesTag>("machines_tag", OmitEmpty),
                                          field<&P::DryRun>("dry_run", OmitEmpty),
                                          field<&P::RebootPolicy>("reboot_policy", OmitEmpty),
                                          field<&P::LinuxSecurityOnly>("linux_security_only", OmitEmpty),
                                          field<&P::WindowsUpdateCategory>("windows_update_category", OmitEmpty),
                                          field<&P::WindowsUpdateSeverity>("windows_update_severity", OmitEmpty),
                                          field<&P::PreHooks>("pre_hooks", OmitEmpty),
                                          field<&P::PostHooks>("post_hooks", OmitEmpty),
                                          field<&P::Description>("description", OmitEmpty),
                                          field<&P::WindowLength>("window_length", OmitEmpty),
                                          field<&P::NotificationGroups>("notification_groups", OmitEmpty),
                                          field<&P::OverrideNotifications>("override_notifications", OmitEmpty),
                                          field<&P::S3CustomScript>("s3_custom_script", OmitEmpty),
                                          field<&P::Metadata>("metadata", OmitEmpty),
                                      });
  return kDesc;
}

const vl::json::RecordDesc& Step::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // description and plans have no OmitEmpty, even though Description is optional; in StepPlan the
  // same key does carry the flag. A step with no plans therefore does not have its list marked for
  // omission.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<Step>("Step", {
                                         field<&Step::Description>("description"),
                                         field<&Step::Plans>("plans"),
                                         field<&Step::StepDelay>("step_delay", OmitEmpty),
                                         field<&Step::RunImmediately>("run_immediately", OmitEmpty),
                                         field<&Step::Policy>("policy", OmitEmpty),
                                         field<&Step::Stage>("stage", OmitEmpty),
                                     });
  return kDesc;
}

}  // namespace vl::sdk::pipeline
