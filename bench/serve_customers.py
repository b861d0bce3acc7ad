"""Serves one answer of N customers with names of B bytes on 127.0.0.1:
POST / answers the GraphQL customers query; GET / returns the same body.
Prints the port on its first line."""

import http.server
import json
import random
import sys

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
NAME_BYTES = int(sys.argv[2]) if len(sys.argv) > 2 else 1024


def name(rng: random.Random, i: int) -> str:
    # Words of mixed case, so the search has both cases to fold.
    words = []
    length = 0
    while length < NAME_BYTES:
        word = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(3, 9)))
        word = word.capitalize() if rng.random() < 0.5 else word
        words.append(word)
        length += len(word) + 1
    return f"Customer {i} " + " ".join(words)[: NAME_BYTES - len(f"Customer {i} ")]


def answer() -> bytes:
    rng = random.Random(7)
    customers = [{"id": f"c-{i}", "name": name(rng, i)} for i in range(COUNT)]
    return json.dumps({"data": {"customers": customers}}, separators=(",", ":")).encode()


BODY = answer()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _send(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(BODY)))
        self.end_headers()
        self.wfile.write(BODY)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self._send()

    def do_GET(self):
        self._send()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
