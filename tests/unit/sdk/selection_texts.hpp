/*
 * Builds the expected selection texts from the smallest record upwards: hooks go into the machine
 * tag and both machine texts, and these go into the event's text. Each string is made by joining
 * earlier ones, so the definitions must stay in this order. The match in the tests is exact, down
 * to member order and single spaces, and an edit here reaches every test that embeds the piece.
 */
#pragma once
// Selection texts of the records that many others embed, as the service
// expects them.

#include <string>

namespace vl::sdk::testing {

inline const std::string kHookSelection = "{type source method status_code name cmdline_params}";

// The hook text is used twice, once before and once after the host's work, and the spaces around
// it belong to the neighbouring literals.
inline const std::string kMachinesTagSelection =
    "{tag_list {key values} tag_condition {expression placeholders {key value} tree {key values negate}} iam_role "
    "iam_role_list pre_host_hooks " +
    kHookSelection + " post_host_hooks " + kHookSelection +
    " allow_reboot reboot_policy regions s3_custom_script update_existing include_stopped metadata {key value}}";

inline const std::string kPlanMachineSelection = "{id order exclude pre_host_hooks " + kHookSelection +
                                                 " post_host_hooks " + kHookSelection + " name s3_custom_script}";

// Differs from the plan's machine: it adds the two status members, has no exclude, and ends with
// assignee and action_taken.
inline const std::string kEventMachineSelection = "{id status internal_status order pre_host_hooks " + kHookSelection +
                                                  " post_host_hooks " + kHookSelection +
                                                  " name s3_custom_script assignee action_taken}";

// The event's selection with `after_pipeline_id` (if any) following
// "pipeline_id".
inline std::string event_selection(const std::string& after_pipeline_id = "") {
  // The extra space is added only together with the inserted text. With no argument the result
  // reads "pipeline_id pipeline_step_info", and with "x" it reads "pipeline_id x
  // pipeline_step_info".
  return "{id customer_id hash time_zone window_start_time window_end_time plan_id pipeline_id " +
         (after_pipeline_id.empty() ? "" : after_pipeline_id + " ") +
         "pipeline_step_info {first current prev next} pipeline_step_id policy run_immediately machines " +
         kEventMachineSelection + " machines_tag " + kMachinesTagSelection +
         " patching_status notification_groups pre_hooks " + kHookSelection + " post_hooks " + kHookSelection +
         " dry_run reboot_policy linux_security_only windows_update_category windows_update_severity parallel "
         "scan_event_id description name upcoming_notification_time notification_sent errors created_at "
         "updated_at start_time end_time s3_custom_script report_status enable_baseline webhook_inputs "
         "{trigger_type payload payload_type} webhook_outputs {trigger_type payload payload_type} metadata "
         "{key value}}";
}

}  // namespace vl::sdk::testing
