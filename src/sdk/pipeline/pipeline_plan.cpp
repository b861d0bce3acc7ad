/*
 * Describes the plan entries held directly in a pipeline's plans list. Besides the patch options,
 * an entry carries its own delay, policy, stage and run-immediately flag, which for plans inside
 * steps sit on the step instead.
 */
#include "sdk/pipeline/pipeline_plan.hpp"

namespace vl::sdk::pipeline {

const vl::json::RecordDesc& Plan::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // Only id lacks OmitEmpty. The record name Plan is also used by the descriptor of plan::Plan, so
  // the name alone does not identify the type. RunImmediately, DryRun and LinuxSecurityOnly are
  // plain bools with no separate unset state, whereas PatchDelay and Parallel are optional and can
  // be told apart from a set value.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<Plan>("Plan", {
                                         field<&Plan::ID>("id"),
                                         field<&Plan::PatchDelay>("patch_delay", OmitEmpty),
                                         field<&Plan::Policy>("policy", OmitEmpty),
                                         field<&Plan::RunImmediately>("run_immediately", OmitEmpty),
                                         field<&Plan::Stage>("stage", OmitEmpty),
                                         field<&Plan::Machines>("machines", OmitEmpty),
                                         field<&Plan::Parallel>("parallel", OmitEmpty),
                                         field<&Plan::Name>("name", OmitEmpty),
                                         field<&Plan::MachinesTag>("machines_tag", OmitEmpty),
                                         field<&Plan::DryRun>("dry_run", OmitEmpty),
                                         field<&Plan::LinuxSecurityOnly>("linux_security_only", OmitEmpty),
                                         field<&Plan::WindowsUpdateCategory>("windows_update_category", OmitEmpty),
                                         field<&Plan::WindowsUpdateSeverity>("windows_update_severity", OmitEmpty),
                                         field<&Plan::PreHooks>("pre_hooks", OmitEmpty),
                                         field<&Plan::PostHooks>("post_hooks", OmitEmpty),
                                         field<&Plan::Description>("description", OmitEmpty),
                                         field<&Plan::WindowLength>("window_length", OmitEmpty),
                                         field<&Plan::S3CustomScript>("s3_custom_script", OmitEmpty),
                                     });
  return kDesc;
}

}  // namespace vl::sdk::pipeline
