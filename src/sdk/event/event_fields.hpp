/*
 * Builds a table of JSON field descriptors for an event record, where an entry holds a key, its
 * options, the value type and a function that finds the member inside a record. event_fields lists
 * the members and hands them to member_of, which uses MemberType to get the value type out of the
 * member pointer. A record derived from Event passes itself as R and its extra fields as the
 * argument, so base and derived records share one list and one order.
 */
#pragma once
// The member list of an event, shared by every record that extends `Event`
// with members of its own.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/codec.hpp"
#include "sdk/event/event.hpp"

namespace vl::sdk::event {

namespace detail {
// Only declared, never defined, so an argument that isn't a pointer to member stops the build.
template <class P>
struct MemberType;
// Matches a pointer to member and keeps the value type, dropping the class: a std::string member
// of Event has the pointer type std::string Event::*, and type becomes std::string.
template <class C, class M>
struct MemberType<M C::*> {
  using type = M;
};
}  // namespace detail

// A member of record R that may be declared in a base of R: the member is
// reached through R, so the access is right whatever R's layout.
template <class R, auto Member>
vl::json::FieldDesc member_of(std::string_view key, unsigned opts = vl::json::NoOpts) {
  using M = typename detail::MemberType<decltype(Member)>::type;
  // The void pointer must hold the address of an R, not of its Event part, since the cast can't
  // correct the address. For a member declared in Event, ->* then converts from R to that base.
  // Member is a template argument, so the lambda captures nothing.
  auto access = [](void* record) -> void* { return &(static_cast<R*>(record)->*Member); };
  // The key is copied into a string, so the caller's view need not outlive this call. The type
  // descriptor is passed by address and has to outlive the field.
  return vl::json::FieldDesc{std::string(key), opts, &vl::json::type_of<M>(), access};
}

// The members of `Event` in declaration order, for record R (Event or a
// record derived from it), with `after_pipeline_id` inserted after
// "pipeline_id".
template <class R>
std::vector<vl::json::FieldDesc> event_fields(std::initializer_list<vl::json::FieldDesc> after_pipeline_id = {}) {
  using vl::json::OmitEmpty;
  // Names are looked up in R first, so a member that R redeclares hides the one from Event. This
  // list has to end with pipeline_id, because the next insert appends right behind it.
  std::vector<vl::json::FieldDesc> fields = {
      member_of<R, &R::ID>("id"),
      member_of<R, &R::Owner>("owner", OmitEmpty),
      member_of<R, &R::CustomerID>("customer_id", OmitEmpty),
      member_of<R, &R::Hash>("hash"),
      member_of<R, &R::TimeZone>("time_zone", OmitEmpty),
      member_of<R, &R::WindowStartTime>("window_start_time"),
      member_of<R, &R::WindowEndTime>("window_end_time"),
      member_of<R, &R::PlanID>("plan_id", OmitEmpty),
      member_of<R, &R::PipelineID>("pipeline_id", OmitEmpty),
  };
  // Must run before the insert below, while pipeline_id is still last. With two extra fields, they
  // take indexes 9 and 10 and pipeline_step_info moves from 9 to 11; with the default empty list
  // nothing is added.
  fields.insert(fields.end(), after_pipeline_id);
  fields.insert(fields.end(), {
                                  member_of<R, &R::PipelineStepInfo>("pipeline_step_info", OmitEmpty),
                                  member_of<R, &R::PipelineStepID>("pipeline_step_id", OmitEmpty),
                                  member_of<R, &R::Policy>("policy", OmitEmpty),
                                  member_of<R, &R::RunImmediately>("run_immediately", OmitEmpty),
                                  member_of<R, &R::Machines>("machines", OmitEmpty),
                                  member_of<R, &R::MachinesTagStr>("machines_tag", OmitEmpty),
                                  member_of<R, &R::PatchingStatus>("patching_status", OmitEmpty),
                                  member_of<R, &R::NotificationGroups>("notification_groups", OmitEmpty),
                                  member_of<R, &R::PreHooks>("pre_hooks", OmitEmpty),
                                  member_of<R, &R::PostHooks>("post_hooks", OmitEmpty),
                                  member_of<R, &R::DryRun>("dry_run", OmitEmpty),
                                  member_of<R, &R::RebootPolicy>("reboot_policy", OmitEmpty),
                                  member_of<R, &R::LinuxSecurityOnly>("linux_security_only", OmitEmpty),
                                  member_of<R, &R::WindowsUpdateCategory>("windows_update_category", OmitEmpty),
                                  member_of<R, &R::WindowsUpdateSeverity>("windows_update_severity", OmitEmpty),
                                  member_of<R, &R::Parallel>("parallel", OmitEmpty),
                                  member_of<R, &R::ScanEventID>("scan_event_id", OmitEmpty),
                                  member_of<R, &R::Description>("description", OmitEmpty),
                                  member_of<R, &R::Name>("name", OmitEmpty),
                                  member_of<R, &R::UpcomingNotificationTime>("upcoming_notification_time", OmitEmpty),
                                  member_of<R, &R::NotificationSent>("notification_sent", OmitEmpty),
                                  member_of<R, &R::Errors>("errors", OmitEmpty),
                                  member_of<R, &R::CreatedAt>("created_at", OmitEmpty),
                                  member_of<R, &R::UpdatedAt>("updated_at", OmitEmpty),
                                  member_of<R, &R::StartTime>("start_time", OmitEmpty),
                                  member_of<R, &R::EndTime>("end_time", OmitEmpty),
                                  member_of<R, &R::S3CustomScript>("s3_custom_script", OmitEmpty),
                                  member_of<R, &R::ReportStatus>("report_status", OmitEmpty),
                                  member_of<R, &R::EnableBaseline>("enable_baseline", OmitEmpty),
                                  member_of<R, &R::WebhookInputs>("webhook_inputs", OmitEmpty),
                                  member_of<R, &R::WebhookOutputs>("webhook_outputs", OmitEmpty),
                                  member_of<R, &R::Metadata>("metadata", OmitEmpty),
                              });
  return fields;
}

}  // namespace vl::sdk::event
