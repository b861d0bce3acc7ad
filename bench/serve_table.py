"""The one server of the performance table (bench/table.py): every answer
the table asks for, at two paces, in each form asked for, on one port of
127.0.0.1 printed on the first line. A request's path says what it gets:

    /PACE/FORM/KIND/         POST: the GraphQL endpoint; GET: the same answer
    /PACE/FORM/KIND/K        GET: page K of a listing, for curl
    /PACE/FORM/KIND/size     GET: the size in bytes of its largest answer

PACE is "paced" (--delay-ms, --rate-mbit) or "loopback" (no delay, as fast
as it goes); FORM one of --forms (answer_server.FORMS); KIND one of
pages-N (N pages of 1,000 machines), tiny-pages-N (N pages of {"X":1} of
about --tiny-bytes each), events (--events events), tiny-events (one such
page of events), log (an update log of --log-lines lines), machine (one).
A listing's pages repeat the first --distinct pages with their own tokens.

    serve_table.py [--forms plain,errors] [--events N] [--log-lines N]
                   [--tiny-bytes B] [--distinct D] [--delay-ms MS] [--rate-mbit R]"""

import argparse
import json
import re

import events
import logs
from answer_server import FORMS, Pace, add_pace_options, pace_of, reversed_members, serve, with_errors
from machines import machine, machines_array, page_body, tiny_array

parser = argparse.ArgumentParser()
parser.add_argument("--forms", default="plain,errors")
parser.add_argument("--events", type=int, default=50000)
parser.add_argument("--log-lines", type=int, default=100000)
parser.add_argument("--tiny-bytes", type=int, default=8 * 2**20)
parser.add_argument("--distinct", type=int, default=20)
add_pace_options(parser)
args = parser.parse_args()
forms = args.forms.split(",")
if any(form not in FORMS for form in forms):
    parser.error(f"--forms: each of {', '.join(FORMS)}")
PACES = {"paced": pace_of(args), "loopback": Pace()}
PER_PAGE = 1000
TINY_COUNT = args.tiny_bytes // len(b'{"X":1},')

# The text of each listing's pages, made once: a request only adds its token.
ARRAYS = {form: [machines_array(k * PER_PAGE, PER_PAGE, form == "reversed") for k in range(args.distinct)]
          for form in forms}
TINY = tiny_array(TINY_COUNT)
FIXED = {}
for form in forms:
    FIXED[form, "events"] = events.answer(args.events, form)
    FIXED[form, "tiny-events"] = with_errors(b'{"data":{"eventsDashboard":' + TINY + b"}}", form)
    FIXED[form, "log"] = logs.answer(args.log_lines, form)
    small = {"data": {"machine": reversed_members(machine(1)) if form == "reversed" else machine(1)}}
    FIXED[form, "machine"] = with_errors(json.dumps(small, separators=(",", ":")).encode(), form)


def listing_page(form: str, kind: str, count: int, k: int) -> bytes:
    arrays = [TINY] if kind == "tiny-pages" else ARRAYS[form]
    return page_body(arrays[k % len(arrays)], f"t{k + 1}" if k + 1 < count else None, form)


def largest(form: str, kind: str, count: int) -> int:
    if count:
        return max(len(listing_page(form, kind, count, k)) for k in range(min(count, len(ARRAYS[form]))))
    return len(FIXED[form, kind])


ROUTE = re.compile(r"/(paced|loopback)/([a-z]+)/(pages|tiny-pages|events|tiny-events|log|machine)(?:-(\d+))?/(\w*)")


def answer(method: str, path: str, request: bytes):
    found = ROUTE.fullmatch(path)
    if not found or found[2] not in forms:
        return None
    pace, form, kind, count, rest = PACES[found[1]], found[2], found[3], int(found[4] or 0), found[5]
    if kind.endswith("pages") != bool(count):
        return None
    if rest == "size":
        return str(largest(form, kind, count)).encode(), Pace()
    if not count:
        return (FIXED[form, kind], pace) if rest == "" else None
    if method == "POST":
        token = json.loads(request)["variables"]["input"].get("continuation_token")
        k = int(token[1:]) if token else 0
    elif rest.isdigit():
        k = int(rest)
    else:
        return None
    return (listing_page(form, kind, count, k), pace) if k < count else None


serve(answer)
