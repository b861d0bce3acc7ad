"""Whole-process benchmark of `configure` with a long customer list (100,000
customers with names of 1 KB by default): peak memory of a run with piped
answers, and, at a pseudo-terminal, how long each keystroke at the customer
prompt takes from the key to the redrawn line, with the peak memory of that
run. Targets: a keystroke under 50 ms, peak memory under three times the
size of the customer list's answer."""

import os
import pty
import select
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
COUNT = os.environ.get("BENCH_CUSTOMERS", "100000")
NAME_BYTES = os.environ.get("BENCH_NAME_BYTES", "1024")
# Typed one after another at the customer prompt: words that narrow, a rare
# one, deletions that widen the search again.
KEYS = ["a", "b", "c", "\x7f", "\x7f", "\x7f", "q", "x", "z", "\x7f", "\x7f", "\x7f", "C", "u", "s", "\x15"]


def piped_peak_kb(env: dict) -> int:
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", CLI, "configure"], input=b"\n\n\n\nc-1\n",
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    if proc.returncode != 0:
        raise SystemExit(f"configure failed: {proc.stderr.decode()}")
    return int(proc.stderr.decode().strip().splitlines()[-1])


class Terminal:
    def __init__(self, env: dict):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(CLI, [CLI, "configure"], env)
        self.seen = b""

    def read_until(self, done, timeout: float = 120.0) -> bytes:
        got = b""
        deadline = time.monotonic() + timeout
        while not done(got):
            left = deadline - time.monotonic()
            if left <= 0:
                raise SystemExit(f"timed out; the terminal shows: {(self.seen + got)[-500:]!r}")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                got += os.read(self.fd, 1 << 20)
        self.seen += got
        return got

    def type(self, data: str):
        os.write(self.fd, data.encode())


def frame_done(got: bytes) -> bool:
    # A frame clears below the line, then puts the cursor back on it.
    at = got.rfind(b"\x1b[J")
    return at >= 0 and (got.endswith(b"C") or got.endswith(b"\r"))


def keystrokes(env: dict) -> tuple[list[float], int]:
    t = Terminal(env)
    for label in (b"API host", b"OAuth domain URL", b"OAuth Client ID", b"API key"):
        t.read_until(lambda got, label=label: label in got)
        t.type("\r")
    t.read_until(lambda got: b"Customer ID" in got and frame_done(got), timeout=300)
    times = []
    for key in KEYS:
        start = time.perf_counter()
        t.type(key)
        t.read_until(frame_done)
        times.append((time.perf_counter() - start) * 1000)
    t.type("\x03")
    _, _, usage = os.wait4(t.pid, 0)
    return times, usage.ru_maxrss


def main():
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "serve_customers.py"), COUNT, NAME_BYTES],
                              stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline())
    url = f"http://127.0.0.1:{port}/"
    try:
        size = len(urllib.request.urlopen(url).read())
        with tempfile.TemporaryDirectory() as home:
            env = {"HOME": home, "PATH": "/usr/bin:/bin", "TERM": "xterm", "MD_API_HOST": url, "MD_API_KEY": "bench"}
            piped = piped_peak_kb(env)
            times, terminal_peak = keystrokes(env)
    finally:
        server.terminate()
    print(f"{COUNT} customers, names of {NAME_BYTES} bytes: {size / 1e6:.1f} MB answer")
    print(f"piped answers:  peak {piped / 1024:.1f} MB = {piped * 1024 / size:.2f} x answer (target < 3)")
    print(f"at a terminal:  peak {terminal_peak / 1024:.1f} MB = {terminal_peak * 1024 / size:.2f} x answer")
    print(f"keystroke to redrawn line, ms: median {statistics.median(times):.1f}, max {max(times):.1f} "
          f"(target < 50); each: {' '.join(f'{t:.0f}' for t in times)}")


main()
