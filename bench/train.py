"""The workload a profile-guided build is trained on (scripts/pgo-build):
the instrumented program prints large answers of machines and events, in
the plain form with markup raw and escaped, with members out of order and
in another form, and runs the small commands. Each command must succeed.

    python3 bench/train.py CLI"""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# The build and its tests run this from the source tree, which it leaves as
# it found it.
sys.dont_write_bytecode = True

from events import answer  # noqa: E402
from machines import machine, page  # noqa: E402

WINDOW = ["--start", "2024-05-01T00:00:00Z", "--end", "2024-06-01T00:00:00Z"]


def escaped(body: bytes) -> bytes:
    """The same answer with markup escaped, as Go services send it."""
    return body.replace(b"<", b"\\u003c").replace(b">", b"\\u003e").replace(b"&", b"\\u0026")


def start(args, body=None):
    if body is None:
        proc = subprocess.Popen([sys.executable, *args], stdout=subprocess.PIPE, cwd=HERE)
    else:
        code = "import sys; from fixed_answer_server import serve; serve(sys.stdin.buffer.read())"
        proc = subprocess.Popen([sys.executable, "-c", code], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=HERE)
        proc.stdin.write(body)
        proc.stdin.close()
    return proc, int(proc.stdout.readline())


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: train.py CLI")
    cli = os.path.abspath(sys.argv[1])
    events = answer(20000)
    one_page = page(0, 1000, None)
    servers = {
        "pages": start(["serve_pages.py", "10", "1000"]),
        "reversed": start(["serve_pages.py", "3", "1000", "reversed"]),
        "other": start(["serve_pages.py", "2", "1000", "other"]),
        "events": start([], events),
        "escaped events": start([], escaped(events)),
        "escaped page": start([], escaped(one_page)),
        "machine": start([], json.dumps({"data": {"machine": machine(1)}}).encode()),
    }
    runs = [
        ("pages", ["list", "machines"]),
        ("reversed", ["list", "machines"]),
        ("other", ["list", "machines"]),
        ("escaped page", ["list", "machines"]),
        ("events", ["event", "all", *WINDOW]),
        ("events", ["event", "dashboard", *WINDOW]),
        ("escaped events", ["event", "all", *WINDOW]),
        ("escaped events", ["event", "dashboard", *WINDOW]),
        *[("machine", ["get", "machine", "--id", "m-1"])] * 5,
        (None, ["version"]),
        (None, ["--help"]),
    ]
    try:
        with tempfile.TemporaryDirectory() as home:
            for server, args in runs:
                words = [cli]
                if server is not None:
                    words += ["--api-key", "train", "--customer-id", "c", "--api-host",
                              f"http://127.0.0.1:{servers[server][1]}/"]
                subprocess.run(words + args, env=os.environ | {"HOME": home}, stdout=subprocess.DEVNULL, check=True)
    finally:
        for proc, _ in servers.values():
            proc.terminate()


main()
