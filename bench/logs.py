"""A synthetic update log as `get update_log --output` fetches it: one
string of many lines, with markup and the newlines escaped as JSON has them."""

from answer_server import with_errors

LINE = "2021-06-01T10:00:00Z Installing package 0123456789 of the update run <ok> & done\\n"


def answer(lines: int, form: str = "plain") -> bytes:
    return with_errors(('{"data":{"updateLogOutput":{"output":"' + LINE * lines + '"}}}').encode(), form)
