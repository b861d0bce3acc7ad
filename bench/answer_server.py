"""What every bench server shares: the pace of a real service (a delay
before each answer, then the body sent at a set rate in small chunks), the
other legal forms of an answer, and a threading HTTP server on 127.0.0.1
whose port is printed on the first line of standard output.

A server of ours answers at once and as fast as loopback allows, where a
real service thinks before it answers and sends no faster than its link:
`--delay-ms 50 --rate-mbit 100` makes a bench server do the same, so a
client is measured against what an operator waits for."""

import argparse
import http.server
import time

# Sent at a time when paced: 1.3 ms of a 100 Mbit/s link, so the client sees
# the answer arrive as a stream rather than in bursts.
CHUNK = 16 * 1024

# The forms of an answer: the one a service sends (plain), an "errors" member
# before "data" (empty or null), each listed element's members in reverse.
FORMS = ("plain", "errors", "other", "reversed")


class Pace:
    """A delay before each answer and a sending rate (0: as fast as possible)."""

    def __init__(self, delay_ms: float = 0.0, rate_mbit: float = 0.0):
        self.delay = delay_ms / 1000
        self.rate = rate_mbit * 1e6 / 8  # bytes per second

    def __bool__(self):
        return bool(self.delay or self.rate)

    def __str__(self):
        if not self:
            return "no delay, loopback"
        return f"{self.delay * 1000:g} ms before each answer, {self.rate * 8 / 1e6:g} Mbit/s"


def add_pace_options(parser: argparse.ArgumentParser):
    parser.add_argument("--delay-ms", type=float, default=0.0, help="wait before each answer (ms)")
    parser.add_argument("--rate-mbit", type=float, default=0.0, help="send the body at this rate (Mbit/s)")


def pace_of(args: argparse.Namespace) -> Pace:
    return Pace(args.delay_ms, args.rate_mbit)


def with_errors(body: bytes, form: str) -> bytes:
    """The answer with an "errors" member before "data": [] for the form
    "errors", null for "other"; the plain answer for any other form."""
    if form == "errors":
        return b'{"errors":[],' + body[1:]
    if form == "other":
        return b'{"errors":null,' + body[1:]
    return body


def reversed_members(element: dict) -> dict:
    return dict(reversed(list(element.items())))


def send(handler: http.server.BaseHTTPRequestHandler, body: bytes, pace: Pace):
    """Answers with body after the pace's delay; with a rate, each chunk
    leaves when the link would have carried it, so the last byte leaves at
    len(body) / rate whatever the time the chunks took to write."""
    if pace.delay:
        time.sleep(pace.delay)
    handler.send_response(200)
    handler.send_header("Content-Type", "application/json")
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    if not pace.rate:
        handler.wfile.write(body)
        return
    start = time.monotonic()
    view = memoryview(body)
    for at in range(0, len(body), CHUNK):
        end = min(at + CHUNK, len(body))
        wait = start + end / pace.rate - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        handler.wfile.write(view[at:end])


def serve(answer, default_pace: Pace = Pace()):
    """Serves forever on a free port of 127.0.0.1, printed first.
    answer(method, path, request_body) gives (body, pace) or None (404)."""

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Without it a paced answer's last small chunk waits for the client's
        # delayed acknowledgement, 40 ms on every page after the first.
        disable_nagle_algorithm = True

        def log_message(self, *args):
            pass

        def _answer(self, method: str, request: bytes):
            found = answer(method, self.path, request)
            if found is None:
                self.send_error(404)
                return
            body, pace = found if isinstance(found, tuple) else (found, default_pace)
            try:
                send(self, body, pace)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client went away: nothing to answer

        def do_POST(self):
            self._answer("POST", self.rfile.read(int(self.headers.get("Content-Length", "0"))))

        def do_GET(self):
            self._answer("GET", b"")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()
