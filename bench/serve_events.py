"""Serves one answer of N events on 127.0.0.1: POST / answers the GraphQL
eventsDashboard query; GET / returns the same body so curl can fetch it.
Prints the port on its first line."""

import http.server
import sys

from events import answer

BODY = answer(int(sys.argv[1]) if len(sys.argv) > 1 else 50000)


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
