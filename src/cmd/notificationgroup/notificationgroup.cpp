/*
 * Builds the five commands that act on notification groups, each from a shared cmdhelper template
 * that is given a result type and one GraphQL operation. The template argument decides how the
 * answer is read: a list for the customer-wide query, a single NotificationGroup for get, create
 * and update, and a plain bool for delete. Four of the commands carry the same name,
 * notification_group, so they have to hang under different parent commands.
 */
#include "cmd/notificationgroup/notificationgroup.hpp"

#include "helpers/cmdhelper/commands.hpp"
#include "sdk/notification/notification_group.hpp"

namespace vl::cmd::notificationgroup {

using sdk::notification::NotificationGroup;

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  return cmdhelper::CustomerCommand<json::List<NotificationGroup>>(svc, "notification_groups",
                                                                   "List notification groups",
                                                                   gqlapi::Query("notificationGroups"));
}

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc) {
  return cmdhelper::IDCommand<NotificationGroup>(svc, "notification_group", "Get single notification group",
                                                 "Notification group ID", gqlapi::Query("notificationGroup"));
}

std::unique_ptr<cmdline::Command> CmdCreate(cli::Service& svc) {
  return cmdhelper::InputCommand<NotificationGroup>(svc, "notification_group", "Create a notification group",
                                                    "New notification group payload", "NotificationGroupInput!",
                                                    gqlapi::Mutation("createNotificationGroup"));
}

std::unique_ptr<cmdline::Command> CmdUpdate(cli::Service& svc) {
  // Update has a GraphQL input type of its own, so this string and the one for create are not
  // interchangeable; the final ! marks the input as non-null.
  return cmdhelper::InputCommand<NotificationGroup>(svc, "notification_group", "Update a notification group",
                                                    "Notification group payload", "NotificationGroupUpdateInput!",
                                                    gqlapi::Mutation("updateNotificationGroup"));
}

std::unique_ptr<cmdline::Command> CmdDelete(cli::Service& svc) {
  return cmdhelper::IDCommand<bool>(svc, "notification_group", "Delete a notification group",
                                    "Notification group ID", gqlapi::Mutation("deleteNotificationGroup"));
}

}  // namespace vl::cmd::notificationgroup
