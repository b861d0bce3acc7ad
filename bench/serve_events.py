"""Serves one answer of N events on 127.0.0.1: POST / answers the GraphQL
eventsDashboard query; GET / returns the same body so curl can fetch it.
Prints the port on its first line."""

import sys

from events import answer
from fixed_answer_server import serve

BODY = answer(int(sys.argv[1]) if len(sys.argv) > 1 else 50000)

serve(BODY)
