"""Whole-process benchmark of one small request: `get machine` answered by a
local server with one machine (about 2 KB), a new process each run, beside
curl fetching the same answer. Takes one or more binaries, so builds can be
compared in the same run. Reports hyperfine's median and mean of each."""

import json
import os
import subprocess
import sys
import tempfile

from machines import machine

HERE = os.path.dirname(os.path.abspath(__file__))
CLIS = sys.argv[1:]
RUNS = int(os.environ.get("BENCH_RUNS", "200"))


def main():
    if not CLIS:
        raise SystemExit("usage: small_request.py CLI [CLI...]")
    body = json.dumps({"data": {"machine": machine(1)}}, separators=(",", ":"))
    server = subprocess.Popen([sys.executable, "-c",
                               "import sys; sys.path.insert(0, sys.argv[1]); from fixed_answer_server import serve; "
                               "serve(sys.stdin.buffer.read())", HERE],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=False)
    server.stdin.write(body.encode())
    server.stdin.close()
    port = int(server.stdout.readline())
    url = f"http://127.0.0.1:{port}/"
    with tempfile.TemporaryDirectory() as tmp:
        commands = [f"env HOME={tmp} {cli} --api-host {url} --api-key bench --customer-id cust-0001 "
                    f"get machine --id mach-1" for cli in CLIS]
        commands.append(f"curl -sf {url}")
        out = os.path.join(tmp, "hyperfine.json")
        subprocess.run(["hyperfine", "-N", "-w", "20", "-r", str(RUNS), "--export-json", out, *commands],
                       check=True, stdout=subprocess.DEVNULL)
        with open(out) as f:
            results = json.load(f)["results"]
    server.terminate()
    print(f"{'command':60} {'median ms':>10} {'mean ms':>9}")
    for name, r in zip(CLIS + ["curl"], results):
        print(f"{name[-60:]:60} {r['median'] * 1e3:10.2f} {r['mean'] * 1e3:9.2f}")


main()
