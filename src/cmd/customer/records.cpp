/*
 * Pairs the members of the customer records with their JSON keys, in one description per type that
 * is built on the first describe() call and shared by the later ones.
 */
#include "cmd/customer/records.hpp"

namespace vl::cmd::customer {

using vl::json::field;
using vl::json::OmitEmpty;

// OmitEmpty marks exactly the members held as std::optional; the plain strings go without it.
const vl::json::RecordDesc& customerOnboarding::describe() {
  // A function-local static is initialized once even when threads race to the first call, and it
  // outlives that call, so the reference handed out stays valid.
  static const vl::json::RecordDesc kDesc = vl::json::record<customerOnboarding>(
      "customerOnboarding", {
                                field<&customerOnboarding::CustomerID>("customer_id"),
                                field<&customerOnboarding::CustomerName>("customer_name"),
                                field<&customerOnboarding::Status>("status"),
                                field<&customerOnboarding::StatusDetails>("status_details", OmitEmpty),
                                field<&customerOnboarding::LogsEncryption>("logs_encryption", OmitEmpty),
                                field<&customerOnboarding::LogsRegion>("logs_region", OmitEmpty),
                            });
  return kDesc;
}

const vl::json::RecordDesc& installerKey::describe() {
  static const vl::json::RecordDesc kDesc =
      vl::json::record<installerKey>("installerKey", {
                                                         field<&installerKey::CustomerID>("customer_id"),
                                                         field<&installerKey::KeyID>("key_id"),
                                                         field<&installerKey::Secret>("secret"),
                                                     });
  return kDesc;
}

// Unlike installerKey, there is no entry for a secret, because the type has no member to hold one.
const vl::json::RecordDesc& installerKeyMetadata::describe() {
  static const vl::json::RecordDesc kDesc = vl::json::record<installerKeyMetadata>(
      "installerKeyMetadata", {
                                  field<&installerKeyMetadata::CustomerID>("customer_id"),
                                  field<&installerKeyMetadata::KeyID>("key_id"),
                              });
  return kDesc;
}

}  // namespace vl::cmd::customer
