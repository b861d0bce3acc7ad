/*
 * Defines the JSON field tables for a notification group, its delivery channels and their email
 * settings. A NotificationGroup holds a list of Notification, and each of those may hold an
 * EmailConfig. Events and levels appear at both the group and the channel level, under the same
 * keys.
 */
#include "sdk/notification/notification.hpp"

namespace vl::sdk::notification {

const vl::json::RecordDesc& EmailConfig::describe() {
  using vl::json::field;
  // Both entries lack OmitEmpty, and IsExternal starts as false.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<EmailConfig>("EmailConfig", {
                                                       field<&EmailConfig::Address>("address"),
                                                       field<&EmailConfig::IsExternal>("is_external"),
                                                   });
  return kDesc;
}

const vl::json::RecordDesc& Notification::describe() {
  using vl::json::field;
  using N = Notification;
  // No entry here has OmitEmpty, not even the optional URL, channel, email config and routing key.
  // Adding the option to one of them would change how this record is described to the codec.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<N>("Notification", {
                                              field<&N::Type>("type"),
                                              field<&N::WebHookUrl>("web_hook_url"),
                                              field<&N::Channel>("channel"),
                                              field<&N::EmailConfig>("email_config"),
                                              field<&N::RoutingKey>("routing_key"),
                                              field<&N::OverrideSettings>("override_settings"),
                                              field<&N::NotificationEvents>("events"),
                                              field<&N::Levels>("levels"),
                                          });
  return kDesc;
}

const vl::json::RecordDesc& NotificationGroup::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using G = NotificationGroup;
  // The id is without OmitEmpty here, unlike the id of a Machine. Only owner, customer id and the
  // two times carry the option, and the times are optional strings rather than Timestamp values.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<G>("NotificationGroup", {
                                                   field<&G::ID>("id"),
                                                   field<&G::Owner>("owner", OmitEmpty),
                                                   field<&G::CustomerID>("customer_id", OmitEmpty),
                                                   field<&G::Name>("name"),
                                                   field<&G::Notifications>("notifications"),
                                                   field<&G::NotificationEvents>("events"),
                                                   field<&G::Levels>("levels"),
                                                   field<&G::CreatedAt>("created_at", OmitEmpty),
                                                   field<&G::UpdatedAt>("updated_at", OmitEmpty),
                                               });
  return kDesc;
}

}  // namespace vl::sdk::notification
