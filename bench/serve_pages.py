"""Serves N pages of machines on 127.0.0.1: POST / answers the GraphQL
machinesBatch query by continuation token; GET /page/<k> returns page k so
curl can fetch the same pages. Prints the port on its first line. With a
third argument "other", each answer has an "errors" member before "data":
the same pages in a form other than plain; with "reversed", each machine's
members come in reverse order (the record path)."""

import http.server
import json
import sys

from machines import page

pages_count = int(sys.argv[1]) if len(sys.argv) > 1 else 100
per_page = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
PAGES = [page(k * per_page, per_page, f"t{k + 1}" if k + 1 < pages_count else None) for k in range(pages_count)]
if len(sys.argv) > 3 and sys.argv[3] == "other":
    PAGES = [b'{"errors":null,' + p[1:] for p in PAGES]
if len(sys.argv) > 3 and sys.argv[3] == "reversed":
    PAGES = [page(k * per_page, per_page, f"t{k + 1}" if k + 1 < pages_count else None, reverse_members=True)
             for k in range(pages_count)]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _send(self, body: bytes):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        token = json.loads(body)["variables"]["input"].get("continuation_token")
        self._send(PAGES[int(token[1:]) if token else 0])

    def do_GET(self):
        self._send(PAGES[int(self.path.rsplit("/", 1)[1])])


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
