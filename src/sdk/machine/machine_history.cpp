/*
 * Describes the JSON form of a machine's last patching and last package scan. The two descriptors
 * are independent, and each is built when its own describe() first runs.
 */
#include "sdk/machine/machine_history.hpp"

namespace vl::sdk::machine {

const vl::json::RecordDesc& LastPatching::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // EventID and Status are plain strings, so a missing value and an empty one look the same in the
  // struct; the other two are optional and keep the difference.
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
  // Time has no OmitEmpty, unlike the two strings beside it.
  static const vl::json::RecordDesc kDesc = vl::json::record<LastPackageScan>(
      "LastPackageScan", {
                             field<&LastPackageScan::Error>("error", OmitEmpty),
                             field<&LastPackageScan::S3Location>("s3_location", OmitEmpty),
                             field<&LastPackageScan::Time>("time"),
                         });
  return kDesc;
}

}  // namespace vl::sdk::machine
