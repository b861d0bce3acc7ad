/*
 * Holds two texts for one machine: the JSON as an answer brings it, and the JSON the encoder has
 * to give after decoding it. The machine tests compare the encoded result with the second text
 * character by character, then decode that text and expect it once more. The two therefore belong
 * together: a member added to or dropped from one needs the same change in the other, at the place
 * its declaration gives it. Both are inline constexpr views of string literals, so several sources
 * can include the header and the views stay valid for the whole run.
 */
#pragma once
// A machine answer with every member filled, and how it is printed (four
// spaces of indent). Shared by the record tests and the benchmarks.

#include <string_view>

namespace vl::sdk::testing {

// Keys in an order different from the declaration order; time stamps with
// fractions and offsets; characters the writer escapes.
inline constexpr std::string_view kFullMachineAnswer = R"({
  "metadata": [{"key": "env", "value": "prod"}, {"key": "team", "value": "ops & infra"}],
  "id": "m-0123",
  "owner": "owner-1",
  "customer_id": "c-42",
  "access": {"ssm_machine_id": "mi-0abc", "iam_role": "PatchRole", "region": "eu-west-1", "proxy_iam_role": "ProxyRole"},
  "provider": "aws",
  "updated_at": "2021-06-02T08:30:00.000Z",
  "created_at": "2021-06-01T10:00:00.000Z",
  "name": "web-1",
  "description": "Front <web> server",
  "s3_custom_script": "s3://bucket/script.sh",
  "custom_document_arn": "arn:aws:ssm:eu-west-1:123456789012:document/Patch",
  "update_severity": "Critical",
  "published_days_old": "7",
  "update_category": "SecurityUpdates",
  "allow_reboot": true,
  "reboot_policy": "if-needed",
  "include_kbs": "KB1,KB2",
  "exclude_kbs": "KB3",
  "last_patching": {"event_id": "e-9", "status": "SUCCEEDED", "internal_status": "done", "action_taken": "patched"},
  "ping_status": "Online",
  "ping_error": "none",
  "ssm_metadata": {
    "activation_id": "act-1", "agent_version": "3.1.0", "association_status": "Success",
    "computer_name": "web-1.local", "ip_address": "10.0.0.5", "iam_role": "SSMRole", "instance_id": "mi-0abc",
    "is_latest_version": true,
    "last_association_execution_date": "2021-06-01T10:00:00.000Z",
    "last_ping_date_time": "2021-06-03T12:00:00.5+02:00",
    "last_successful_association_execution_date": "2021-05-31T23:59:59.123456789Z",
    "name": "web-1", "ping_status": "Online", "platform_name": "Ubuntu", "platform_type": "Linux",
    "platform_version": "22.04", "registration_date": "2020-01-01T00:00:00Z", "resource_type": "ManagedInstance"
  },
  "plans": ["p-1", "p-2"],
  "pipelines": ["pl-1"],
  "azure_info": {"name": "vm-1", "subscription_id": "sub-1", "subscription_name": "Main",
                 "resource_group_name": "rg-1", "instance_id": "az-1"},
  "added_dynamically": true,
  "instance_id": "i-0abc",
  "host_collector_invoked": 3,
  "assignee": "alice@example.com",
  "last_package_scan": {"error": "timeout", "s3_location": "s3://scan/out.json", "time": "2021-06-01T10:00:00.250Z"}
})";

inline constexpr std::string_view kFullMachinePrinted = R"({
    "id": "m-0123",
    "owner": "owner-1",
    "customer_id": "c-42",
    "access": {
        "ssm_machine_id": "mi-0abc",
        "iam_role": "PatchRole",
        "region": "eu-west-1",
        "proxy_iam_role": "ProxyRole"
    },
    "provider": "aws",
    "updated_at": "2021-06-02T08:30:00.000Z",
    "created_at": "2021-06-01T10:00:00.000Z",
    "name": "web-1",
    "description": "Front \u003cweb\u003e server",
    "s3_custom_script": "s3://bucket/script.sh",
    "custom_document_arn": "arn:aws:ssm:eu-west-1:123456789012:document/Patch",
    "update_severity": "Critical",
    "published_days_old": "7",
    "update_category": "SecurityUpdates",
    "allow_reboot": true,
    "reboot_policy": "if-needed",
    "include_kbs": "KB1,KB2",
    "exclude_kbs": "KB3",
    "last_patching": {
        "event_id": "e-9",
        "status": "SUCCEEDED",
        "internal_status": "done",
        "action_taken": "patched"
    },
    "ping_status": "Online",
    "ping_error": "none",
    "ssm_metadata": {
        "activation_id": "act-1",
        "agent_version": "3.1.0",
        "association_status": "Success",
        "computer_name": "web-1.local",
        "ip_address": "10.0.0.5",
        "iam_role": "SSMRole",
        "instance_id": "mi-0abc",
        "is_latest_version": true,
        "last_association_execution_date": "2021-06-01T10:00:00Z",
        "last_ping_date_time": "2021-06-03T12:00:00.5+02:00",
        "last_successful_association_execution_date": "2021-05-31T23:59:59.123456789Z",
        "name": "web-1",
        "ping_status": "Online",
        "platform_name": "Ubuntu",
        "platform_type": "Linux",
        "platform_version": "22.04",
        "registration_date": "2020-01-01T00:00:00Z",
        "resource_type": "ManagedInstance"
    },
    "plans": [
        "p-1",
        "p-2"
    ],
    "pipelines": [
        "pl-1"
    ],
    "azure_info": {
        "name": "vm-1",
        "subscription_id": "sub-1",
        "subscription_name": "Main",
        "resource_group_name": "rg-1",
        "instance_id": "az-1"
    },
    "added_dynamically": true,
    "instance_id": "i-0abc",
    "host_collector_invoked": 3,
    "assignee": "alice@example.com",
    "last_package_scan": {
        "error": "timeout",
        "s3_location": "s3://scan/out.json",
        "time": "2021-06-01T10:00:00.25Z"
    },
    "metadata": [
        {
            "key": "env",
            "value": "prod"
        },
        {
            "key": "team",
            "value": "ops \u0026 infra"
        }
    ]
})";

}  // namespace vl::sdk::testing
