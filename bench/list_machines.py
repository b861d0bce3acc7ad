"""Whole-process benchmark of `list machines` over 100 pages of 1,000 machines,
measured in the same run as curl alone, curl piped into jq, and jq and
python's json.tool re-indenting the same 100,000 machines as one array.
Reports median wall time and peak memory (max RSS) of each."""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from machines import machine

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1]
PAGES = int(os.environ.get("BENCH_PAGES", "100"))
PER_PAGE = int(os.environ.get("BENCH_PER_PAGE", "1000"))
RUNS = int(os.environ.get("BENCH_RUNS", "5"))


def run(cmd: str) -> tuple[float, int]:
    """Runs a shell pipeline; returns (seconds, peak RSS in KiB of its largest process).
    GNU time measures it: a process forked straight from this (large) Python
    process would report the parent's resident size as its own peak."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "/bin/bash", "-c", f"set -o pipefail; {cmd}"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise SystemExit(f"command failed ({proc.returncode}): {cmd}\n{proc.stderr}")
    return elapsed, int(proc.stderr.strip().splitlines()[-1])


def measure(name: str, cmd: str, results: dict):
    run(cmd)  # warm-up
    times, rss = [], []
    for _ in range(RUNS):
        t, m = run(cmd)
        times.append(t)
        rss.append(m)
    results[name] = (statistics.median(times), max(rss))


def main():
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "serve_pages.py"), str(PAGES), str(PER_PAGE)],
                              stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline())
    base = f"http://127.0.0.1:{port}"
    results = {}
    with tempfile.TemporaryDirectory() as tmp:
        array_file = os.path.join(tmp, "machines.json")
        with open(array_file, "w") as f:
            json.dump([machine(i) for i in range(PAGES * PER_PAGE)], f, separators=(",", ":"))
        # Written back now, not while the first command is measured.
        os.sync()
        urls = " ".join(f"{base}/page/{k}" for k in range(PAGES))
        env = f"HOME={tmp}"
        ours = f"{env} {CLI} --api-host {base}/ --api-key bench --customer-id cust-0001 list machines"
        measure("vl-mendora-cli list machines", ours, results)
        measure("curl (100 pages, one connection)", f"curl -sf {urls}", results)
        measure("curl | jq --indent 4 .", f"curl -sf {urls} | jq --indent 4 .", results)
        measure("jq --indent 4 . (one array)", f"jq --indent 4 . {array_file}", results)
        measure("python3 -m json.tool (one array)", f"python3 -m json.tool {array_file}", results)
        size = os.path.getsize(array_file)
        out_size = len(subprocess.run(["/bin/bash", "-c", ours], capture_output=True).stdout)
    server.terminate()

    ours_t = results["vl-mendora-cli list machines"][0]
    print(f"{PAGES} pages x {PER_PAGE} machines: {size / 1e6:.0f} MB compact in, {out_size / 1e6:.0f} MB printed")
    print(f"{'command':40} {'median s':>9} {'peak MB':>8} {'vs ours':>8}")
    for name, (t, rss) in results.items():
        print(f"{name:40} {t:9.3f} {rss / 1024:8.1f} {t / ours_t:7.1f}x")
    print(f"throughput of ours: {size / 1e6 / ours_t:.0f} MB/s in, {out_size / 1e6 / ours_t:.0f} MB/s out")


main()
