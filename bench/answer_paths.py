"""What each answer path's fast path pays for: the same answers served in the
plain form a service sends ({"data": …} alone, members in the order asked
for), which each sink takes straight from the text, and in another form (an
"errors" member first), which every sink reads the usual way. Whole-process
median wall time, CPU time and peak memory of each, for one binary:
  list machines (page sink), 100 pages x 1,000 machines
  event all (printing sink) and event dashboard (element sink), 50,000 events
  get update_log --output (raw text sink), a log of about 60 MB
Sizes follow BENCH_PAGES, BENCH_EVENTS, BENCH_LOG_LINES; BENCH_RUNS runs each."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import logs
from events import answer as events_answer

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
PAGES = os.environ.get("BENCH_PAGES", "100")
EVENTS = int(os.environ.get("BENCH_EVENTS", "50000"))
LOG_LINES = int(os.environ.get("BENCH_LOG_LINES", "730000"))


def run(cmd: str) -> tuple[float, float, int]:
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "/bin/bash", "-c", f"set -o pipefail; {cmd}"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise SystemExit(f"command failed ({proc.returncode}): {cmd}\n{proc.stderr}")
    user, system, rss = proc.stderr.strip().splitlines()[-1].split()
    return elapsed, float(user) + float(system), int(rss)


def measure(cmd: str) -> tuple[float, float, int]:
    run(cmd)  # warm-up
    samples = [run(cmd) for _ in range(RUNS)]
    return (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples),
            max(s[2] for s in samples))


def start(args: list[str], stdin: bytes | None = None) -> tuple[subprocess.Popen, str]:
    server = subprocess.Popen([sys.executable, *args], stdin=subprocess.PIPE if stdin is not None else None,
                              stdout=subprocess.PIPE)
    if stdin is not None:
        server.stdin.write(stdin)
        server.stdin.close()
    return server, f"http://127.0.0.1:{int(server.stdout.readline())}/"


def serve_body(body: bytes) -> tuple[subprocess.Popen, str]:
    return start(["-c", "import sys; sys.path.insert(0, sys.argv[1]); from fixed_answer_server import serve; "
                        "serve(sys.stdin.buffer.read())", HERE], body)


def main():
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        cli = f"HOME={tmp} {CLI} --api-key bench --customer-id cust-0001"
        window = "--start 2024-05-01T00:00:00Z --end 2024-06-01T00:00:00Z"
        for form in ("plain", "other"):
            server, url = start([os.path.join(HERE, "serve_pages.py"), PAGES, "1000", form])
            results.append(("list machines", form, measure(f"{cli} --api-host {url} list machines")))
            server.terminate()
        for form in ("plain", "other"):
            body = events_answer(EVENTS, form)
            server, url = serve_body(body)
            results.append(("event all", form, measure(f"{cli} --api-host {url} event all {window}")))
            results.append(("event dashboard", form, measure(f"{cli} --api-host {url} event dashboard {window}")))
            server.terminate()
        for form in ("plain", "other"):
            body = logs.answer(LOG_LINES, form)
            server, url = serve_body(body)
            results.append(("get update_log --output", form, measure(
                f"{cli} --api-host {url} get update_log --machine M --event E --output")))
            server.terminate()
    print(f"{'command':26} {'form':6} {'wall s':>8} {'CPU s':>8} {'peak MB':>8}")
    for name, form, (t, c, rss) in results:
        print(f"{name:26} {form:6} {t:8.3f} {c:8.3f} {rss / 1024:8.1f}")


main()
