/*
 * Describes a notification group, which carries its own events and levels next to a list of
 * channels that have theirs too.
 */
#include "sdk/notification/notification_group.hpp"

namespace vl::sdk::notification {

const vl::json::RecordDesc& NotificationGroup::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  using G = NotificationGroup;
  // The owner, customer and both time keys carry OmitEmpty; the rest do not, so empty lists of
  // notifications, events or levels are not marked for omission. As in Notification, the member
  // NotificationEvents uses the key events.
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
