"""Serves one answer of N events on 127.0.0.1: POST / answers the GraphQL
eventsDashboard query; GET / returns the same body so curl can fetch it.
Prints the port on its first line.
    serve_events.py [N] [--form plain|errors|other|reversed] [--delay-ms MS] [--rate-mbit R]"""

import argparse

from answer_server import FORMS, add_pace_options, pace_of
from events import answer
from fixed_answer_server import serve

parser = argparse.ArgumentParser()
parser.add_argument("count", type=int, nargs="?", default=50000)
parser.add_argument("--form", choices=FORMS, default="plain")
add_pace_options(parser)
args = parser.parse_args()

serve(answer(args.count, args.form), pace_of(args))
