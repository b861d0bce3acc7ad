#include "sdk/notification/notification.hpp"

#include <gtest/gtest.h>

#include "unit/sdk/record_checks.hpp"

namespace vl::sdk::notification {
namespace {

using vl::sdk::testing::expect_prints;
using vl::sdk::testing::selection_of;

TEST(NotificationRecords, SelectionTexts) {
  EXPECT_EQ(selection_of<EmailConfig>(), "{address is_external}");
  EXPECT_EQ(selection_of<Notification>(),
            "{type web_hook_url channel email_config {address is_external} routing_key override_settings events "
            "levels}");
  EXPECT_EQ(selection_of<NotificationGroup>(),
            "{id customer_id name notifications {type web_hook_url channel email_config {address is_external} "
            "routing_key override_settings events levels} events levels created_at updated_at}");
}

TEST(NotificationGroup, ListsPrintNullWhenAbsentAndTimesOnlyWhenPresent) {
  expect_prints<NotificationGroup>({
      {"{}", R"({"id":"","name":"","notifications":null,"events":null,"levels":null})"},
      {R"({"id":"g","owner":"o","name":"ops","notifications":[],"events":["FAILED"],"levels":[],)"
       R"("created_at":"2021-06-01T10:00:00.000Z","updated_at":null})",
       R"({"id":"g","owner":"o","name":"ops","notifications":[],"events":["FAILED"],"levels":[],)"
       R"("created_at":"2021-06-01T10:00:00.000Z"})"},
  });
}

TEST(Notification, EveryMemberPrintsAbsentOnesAsNull) {
  expect_prints<Notification>({
      {"{}", R"({"type":"","web_hook_url":null,"channel":null,"email_config":null,"routing_key":null,)"
             R"("override_settings":false,"events":null,"levels":null})"},
      {R"({"type":"email","email_config":{"address":"ops@example.com"},"events":[],"Levels":["error"]})",
       R"({"type":"email","web_hook_url":null,"channel":null,)"
       R"("email_config":{"address":"ops@example.com","is_external":false},"routing_key":null,)"
       R"("override_settings":false,"events":[],"levels":["error"]})"},
  });
}

}  // namespace
}  // namespace vl::sdk::notification
