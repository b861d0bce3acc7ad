"""Whole-process benchmark of `event dashboard` and `event all` over one
answer of 50,000 events from a local server, measured in the same run as
curl alone, curl + jq -r printing the same three columns through column -t,
and curl + jq --indent 4 . Reports median wall time and peak memory (max
RSS) of each, and the targets: the dashboard within 0.1 of the jq + column
pipeline, `event all` within 0.05 of curl + jq, peak memory within three
times the answer's size."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
EVENTS = int(os.environ.get("BENCH_EVENTS", "50000"))
RUNS = int(os.environ.get("BENCH_RUNS", "5"))


def run(cmd: str) -> tuple[float, float, int]:
    """Runs a shell pipeline; returns (wall seconds, CPU seconds of all its processes, peak RSS in KiB of its
    largest process). On a busy machine the CPU time tells more than the wall time."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "/bin/bash", "-c", f"set -o pipefail; {cmd}"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise SystemExit(f"command failed ({proc.returncode}): {cmd}\n{proc.stderr}")
    user, system, rss = proc.stderr.strip().splitlines()[-1].split()
    return elapsed, float(user) + float(system), int(rss)


def measure(name: str, cmd: str, results: dict):
    run(cmd)  # warm-up
    times, cpu, rss = [], [], []
    for _ in range(RUNS):
        t, c, m = run(cmd)
        times.append(t)
        cpu.append(c)
        rss.append(m)
    results[name] = (statistics.median(times), statistics.median(cpu), max(rss))


def main():
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "serve_events.py"), str(EVENTS)],
                              stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline())
    url = f"http://127.0.0.1:{port}/"
    results = {}
    with tempfile.TemporaryDirectory() as tmp:
        cli = f"HOME={tmp} {CLI} --api-host {url} --api-key bench"
        window = "--start 2024-05-01T00:00:00Z --end 2024-06-01T00:00:00Z"
        columns = ("jq -r '[\"WindowStartTime\",\"WindowEndTime\",\"PatchingStatus\"], "
                   "(.data.eventsDashboard[] | [.window_start_time, .window_end_time, .patching_status]) | @tsv' "
                   "| column -t -s $'\\t'")
        measure("vl-mendora-cli event dashboard", f"{cli} event dashboard {window}", results)
        measure("vl-mendora-cli event all", f"{cli} event all {window}", results)
        measure("curl", f"curl -sf {url}", results)
        measure("curl | jq -r | column -t", f"curl -sf {url} | {columns}", results)
        measure("curl | jq --indent 4 .", f"curl -sf {url} | jq --indent 4 .", results)
        size = len(subprocess.run(["curl", "-sf", url], capture_output=True).stdout)
        printed = {cmd: len(subprocess.run(["/bin/bash", "-c", f"{cli} event {cmd} {window}"],
                                           capture_output=True).stdout) for cmd in ("dashboard", "all")}
    server.terminate()

    print(f"{EVENTS} events: {size / 1e6:.1f} MB answer; dashboard prints {printed['dashboard'] / 1e6:.1f} MB, "
          f"event all {printed['all'] / 1e6:.1f} MB")
    print(f"{'command':34} {'wall s':>8} {'CPU s':>8} {'peak MB':>8} {'x answer':>8}")
    for name, (t, c, rss) in results.items():
        print(f"{name:34} {t:8.3f} {c:8.3f} {rss / 1024:8.1f} {rss * 1024 / size:8.2f}")
    dash, all_ = results["vl-mendora-cli event dashboard"], results["vl-mendora-cli event all"]
    jq_columns, jq_indent = results["curl | jq -r | column -t"], results["curl | jq --indent 4 ."]
    print(f"dashboard / (curl | jq -r | column -t): wall {dash[0] / jq_columns[0]:.3f}, "
          f"CPU {dash[1] / jq_columns[1]:.3f} (target 0.1)")
    print(f"event all / (curl | jq --indent 4 .):   wall {all_[0] / jq_indent[0]:.3f}, "
          f"CPU {all_[1] / jq_indent[1]:.3f} (target 0.05)")
    print(f"peak memory / answer: dashboard {dash[2] * 1024 / size:.2f}, event all {all_[2] * 1024 / size:.2f} "
          f"(target about 3)")


main()
