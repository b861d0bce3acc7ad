/*
 * Describes a pipeline with its schedule, notification groups and metadata. Plans can appear in
 * two places: directly in the plans list, as Plan records, or inside steps, as StepPlan records.
 * The two types have different fields and their own descriptors.
 */
#include "sdk/pipeline/pipeline.hpp"

namespace vl::sdk::pipeline {

const vl::json::RecordDesc& Pipeline::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using P = Pipeline;
  // cron_window_start is the only key without OmitEmpty, and even id carries it. EnableBaseline is
  // a plain bool, so an absent key and an explicit false cannot be told apart in the struct. The
  // two timestamps are optional here.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<P>("Pipeline", {
                                          field<&P::ID>("id", OmitEmpty),
                                          field<&P::Owner>("owner", OmitEmpty),
                                          field<&P::CustomerID>("customer_id", OmitEmpty),
                                          field<&P::CronWindowStart>("cron_window_start"),
                                          field<&P::TimeZone>("time_zone", OmitEmpty),
                                          field<&P::Steps>("steps", OmitEmpty),
                                          field<&P::Plans>("plans", OmitEmpty),
                                          field<&P::Name>("name", OmitEmpty),
                                          field<&P::Description>("description", OmitEmpty),
                                          field<&P::NotificationGroups>("notification_groups", OmitEmpty),
                                          field<&P::UpcomingNotificationTime>("upcoming_notification_time", OmitEmpty),
                                          field<&P::EnableBaseline>("enable_baseline", OmitEmpty),
                                          field<&P::Metadata>("metadata", OmitEmpty),
                                          field<&P::UpdatedAt>("updated_at", OmitEmpty),
                                          field<&P::CreatedAt>("created_at", OmitEmpty),
                                      });
  // The descriptor is static, so callers may hold on to the reference but do not own it.
  return kDesc;
}

}  // namespace vl::sdk::pipeline
