"""Two builds side by side in one interleaved run: `list machines` over 100
pages x 1,000 machines, `event dashboard` and `event all` over 50,000 events,
and one small request (`get machine`), each run alternately with the first
and the second binary so both meet the same machine load. Reports the median
wall time, median CPU time and peak memory of each, and the ratio of the
second to the first.
  python3 bench/compare_builds.py BEFORE_BINARY AFTER_BINARY
BENCH_RUNS runs each large command (7), BENCH_SMALL_RUNS the small one (60)."""

import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

from machines import machine

HERE = os.path.dirname(os.path.abspath(__file__))
CLIS = sys.argv[1:3]
RUNS = int(os.environ.get("BENCH_RUNS", "7"))
SMALL_RUNS = int(os.environ.get("BENCH_SMALL_RUNS", "60"))
TMP = ""


def run(cmd: str) -> tuple[float, float, int]:
    """Runs the program itself (no shell), so its own CPU time and peak
    memory are read exactly from the kernel's account of the process."""
    start = time.perf_counter()
    proc = subprocess.Popen(shlex.split(cmd), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            env={**os.environ, "HOME": TMP})
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"command failed ({status}): {cmd}\n{proc.stderr.read().decode()}")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def start(args: list[str], stdin: bytes | None = None) -> tuple[subprocess.Popen, str]:
    server = subprocess.Popen([sys.executable, *args], stdin=subprocess.PIPE if stdin is not None else None,
                              stdout=subprocess.PIPE)
    if stdin is not None:
        server.stdin.write(stdin)
        server.stdin.close()
    return server, f"http://127.0.0.1:{int(server.stdout.readline())}/"


def compare(name: str, args: str, runs: int, rows: list):
    cmds = [f"{cli} {args}" for cli in CLIS]
    for cmd in cmds:
        run(cmd)  # warm-up
    samples = [[], []]
    for _ in range(runs):
        for k, cmd in enumerate(cmds):
            samples[k].append(run(cmd))
    stats = [(statistics.median(s[0] for s in ss), statistics.median(s[1] for s in ss), max(s[2] for s in ss))
             for ss in samples]
    rows.append((name, stats))


def main():
    if len(CLIS) != 2:
        raise SystemExit("usage: compare_builds.py BEFORE_BINARY AFTER_BINARY")
    rows = []
    global TMP
    with tempfile.TemporaryDirectory() as tmp:
        TMP = tmp
        common = "--api-key bench --customer-id cust-0001"
        server, url = start([os.path.join(HERE, "serve_pages.py"), "100", "1000"])
        compare("list machines (100 x 1,000)", f"--api-host {url} {common} list machines", RUNS, rows)
        server.terminate()
        server, url = start([os.path.join(HERE, "serve_events.py"), "50000"])
        window = "--start 2024-05-01T00:00:00Z --end 2024-06-01T00:00:00Z"
        compare("event dashboard (50,000)", f"--api-host {url} {common} event dashboard {window}", RUNS, rows)
        compare("event all (50,000)", f"--api-host {url} {common} event all {window}", RUNS, rows)
        server.terminate()
        body = json.dumps({"data": {"machine": machine(1)}}, separators=(",", ":")).encode()
        server, url = start(["-c", "import sys; sys.path.insert(0, sys.argv[1]); from fixed_answer_server import serve; "
                                   "serve(sys.stdin.buffer.read())", HERE], body)
        compare("get machine (one small request)", f"--api-host {url} {common} get machine --id mach-1",
                SMALL_RUNS, rows)
        server.terminate()
    print(f"{'command':34} {'before wall':>11} {'after wall':>10} {'ratio':>6}   {'before CPU':>10} {'after CPU':>9} "
          f"{'ratio':>6}   {'before MB':>9} {'after MB':>8}")
    for name, (b, a) in rows:
        print(f"{name:34} {b[0]:11.4f} {a[0]:10.4f} {a[0] / b[0]:6.3f}   {b[1]:10.4f} {a[1]:9.4f} "
              f"{(a[1] / b[1]) if b[1] else float('nan'):6.3f}   {b[2] / 1024:9.1f} {a[2] / 1024:8.1f}")


main()
