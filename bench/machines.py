"""Synthetic machines with every member filled, as the service sends them."""

import json

from answer_server import reversed_members, with_errors


def machine(i: int) -> dict:
    mid = f"mach-{i:08d}"
    return {
        "id": mid,
        "customer_id": "cust-0001",
        "access": {"ssm_machine_id": f"mi-{i:017x}", "iam_role": "arn:aws:iam::123456789012:role/patch",
                   "region": "eu-west-1", "proxy_iam_role": "arn:aws:iam::123456789012:role/proxy"},
        "provider": "aws",
        "updated_at": "2024-05-01T10:00:00Z",
        "created_at": "2024-01-01T08:30:00Z",
        "name": f"web-{i} <prod> & co",
        "description": "Front-end web server in the primary fleet",
        "s3_custom_script": "s3://bucket/scripts/pre.sh",
        "custom_document_arn": "arn:aws:ssm:eu-west-1:123456789012:document/Patch",
        "update_severity": "Critical,Important",
        "published_days_old": "7",
        "update_category": "SecurityUpdates",
        "allow_reboot": True,
        "reboot_policy": "if-needed",
        "include_kbs": "KB5005565",
        "exclude_kbs": "KB5005033",
        "last_patching": {"event_id": f"evt-{i}", "status": "SUCCESS", "internal_status": "DONE",
                          "action_taken": "PATCHED"},
        "ping_status": "Online",
        "ping_error": "none",
        "ssm_metadata": {
            "activation_id": "act-1", "agent_version": "3.2.582.0", "association_status": "Success",
            "computer_name": f"ip-10-0-{i % 256}-{i // 256 % 256}", "ip_address": "10.0.0.1",
            "iam_role": "SSMRole", "instance_id": f"i-{i:017x}", "is_latest_version": True,
            "last_association_execution_date": "2024-05-01T09:59:58.123Z",
            "last_ping_date_time": "2024-05-01T10:00:00.5+02:00",
            "last_successful_association_execution_date": "2024-05-01T09:59:58Z",
            "name": "web", "ping_status": "Online", "platform_name": "Ubuntu", "platform_type": "Linux",
            "platform_version": "22.04", "registration_date": "2023-12-31T23:59:59Z", "resource_type": "EC2Instance"},
        "plans": ["plan-a", "plan-b"],
        "pipelines": ["pipe-1"],
        "azure_info": {"name": "vm", "subscription_id": "sub", "subscription_name": "Prod",
                       "resource_group_name": "rg", "instance_id": "az-1"},
        "added_dynamically": True,
        "instance_id": f"i-{i:017x}",
        "host_collector_invoked": 3,
        "assignee": "ops@example.com",
        "last_package_scan": {"error": "", "s3_location": "s3://bucket/scan.json", "time": "2024-05-01T10:00:00Z"},
        "metadata": [{"key": "env", "value": "prod"}, {"key": "team", "value": "web"}],
    }


def machines_array(first: int, count: int, reverse_members: bool = False) -> bytes:
    """The JSON text of a list of count machines from number first on."""
    machines = [machine(first + k) for k in range(count)]
    if reverse_members:
        machines = [reversed_members(m) for m in machines]
    return json.dumps(machines, separators=(",", ":")).encode()


def tiny_array(count: int) -> bytes:
    """A list of count elements of one member each ({"X":1}): the shape
    whose records cost the most beside the bytes of the answer."""
    return b"[" + b",".join([b'{"X":1}'] * count) + b"]"


def page_body(array: bytes, token, form: str = "plain") -> bytes:
    """One page of the listing as the service sends it, with the next
    page's continuation token (None on the last page)."""
    more = b',"continuation_token":' + json.dumps(token).encode() if token is not None else b""
    return with_errors(b'{"data":{"machinesBatch":{"machines":' + array + more + b"}}}", form)


def page(first: int, count: int, token, reverse_members: bool = False) -> bytes:
    return page_body(machines_array(first, count, reverse_members), token)
