"""Serves N pages of machines on 127.0.0.1: POST / answers the GraphQL
machinesBatch query by continuation token; GET /page/<k> returns page k so
curl can fetch the same pages. Prints the port on its first line.
    serve_pages.py [N] [PER_PAGE] [FORM] [--shape machines|tiny] [--distinct D]
                   [--delay-ms MS] [--rate-mbit R]
FORM (answer_server.FORMS): plain; "errors" or "other", each answer with an
"errors" member ([] or null) before "data"; "reversed", each machine's
members in reverse order. With --shape tiny, each element is {"X":1}. Only
the first D pages (100) are made; later ones repeat them with their own
token, so a listing of thousands of pages costs the server little."""

import argparse
import json

from answer_server import FORMS, add_pace_options, pace_of, serve
from machines import machines_array, page_body, tiny_array

parser = argparse.ArgumentParser()
parser.add_argument("pages", type=int, nargs="?", default=100)
parser.add_argument("per_page", type=int, nargs="?", default=1000)
parser.add_argument("form", choices=FORMS, nargs="?", default="plain")
parser.add_argument("--shape", choices=("machines", "tiny"), default="machines")
parser.add_argument("--distinct", type=int, default=100)
add_pace_options(parser)
args = parser.parse_args()

if args.shape == "tiny":
    ARRAYS = [tiny_array(args.per_page)]
else:
    ARRAYS = [machines_array(k * args.per_page, args.per_page, args.form == "reversed")
              for k in range(min(args.pages, args.distinct))]


def page(k: int) -> bytes:
    token = f"t{k + 1}" if k + 1 < args.pages else None
    return page_body(ARRAYS[k % len(ARRAYS)], token, args.form)


def answer(method: str, path: str, request: bytes):
    if method == "POST":
        token = json.loads(request)["variables"]["input"].get("continuation_token")
        return page(int(token[1:]) if token else 0)
    k = path.rsplit("/", 1)[1]
    return page(int(k)) if k.isdigit() and int(k) < args.pages else None


serve(answer, pace_of(args))
