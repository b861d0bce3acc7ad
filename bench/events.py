"""Synthetic patching events as the service sends them for the all-customer
listing: members in the order they are asked for, most of them filled."""

import json

from answer_server import reversed_members, with_errors


def _machine(i: int, k: int) -> dict:
    return {"id": f"i-{i:012x}{k}", "status": "SUCCESS", "order": k + 1,
            "name": f"web-{i}-{k}", "action_taken": "PATCHED"}


def event(i: int) -> dict:
    day = 1 + i % 28
    return {
        "id": f"evt-{i:08d}",
        "customer_id": f"cust-{i % 97:04d}",
        "hash": f"{i * 2654435761 % 2**32:08x}",
        "time_zone": "UTC",
        "window_start_time": f"2024-05-{day:02d}T10:00:00Z",
        "window_end_time": f"2024-05-{day:02d}T12:00:00Z",
        "plan_id": f"plan-{i % 500:05d}",
        "pipeline_id": None,
        "run_immediately": False,
        "machines": [_machine(i, 0)],
        "patching_status": ["SUCCESS", "FAILED", "SCHEDULED"][i % 3],
        "notification_groups": ["ng-ops"],
        "pre_hooks": [{"type": "lambda", "source": "arn:aws:lambda:pre"}],
        "dry_run": False,
        "reboot_policy": "if-needed",
        "name": f"Weekly patching <{i}> & co",
        "upcoming_notification_time": 60,
        "notification_sent": True,
        "errors": [],
        "updated_at": "2024-05-01T12:00:03Z",
        "start_time": f"2024-05-{day:02d}T10:00:02.5+02:00",
        "end_time": f"2024-05-{day:02d}T11:47:13Z",
        "enable_baseline": False,
    }


def answer(count: int, form: str = "plain") -> bytes:
    """The answer of count events in a form of answer_server.FORMS."""
    events = [event(i) for i in range(count)]
    if form == "reversed":
        events = [reversed_members(e) for e in events]
    return with_errors(json.dumps({"data": {"eventsDashboard": events}}, separators=(",", ":")).encode(), form)
