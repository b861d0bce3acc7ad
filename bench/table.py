"""The performance table in one run: each printing command beside the tool
that only moves the same bytes (curl), and start-up beside `jq --version`.
Rows are measured in interleaved rounds, so a busy machine slows ours and
the anchor alike; each row gives median wall and CPU time, peak memory, the
ratio of walls and the target.

    python3 bench/table.py CLI        (BENCH_ROUNDS, BENCH_PAGES, BENCH_EVENTS)

Over HTTPS a local stunnel with a throwaway certificate sits in front of
the same servers; the program and curl both trust that certificate only.
When the benchmark build's `bench/bench_floor` lies beside CLI, a last row
gives the start-up floor: a program that loads our libraries and prints;
with `bench/bench_floor_static_runtime`, one more gives that floor with the
C++ runtime linked statically and the parser left out (Debian ships the
parser only as a shared library, which needs the shared runtime)."""

import json
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = int(os.environ.get("BENCH_ROUNDS", "5"))
SMALL_ROUNDS = int(os.environ.get("BENCH_SMALL_ROUNDS", "60"))
PAGES = int(os.environ.get("BENCH_PAGES", "100"))
EVENTS = int(os.environ.get("BENCH_EVENTS", "50000"))


def serve(*args):
    proc = subprocess.Popen([sys.executable, *args], stdout=subprocess.PIPE, stdin=subprocess.PIPE, cwd=HERE)
    return proc, int(proc.stdout.readline())


def fixed_answer_server(body: bytes):
    code = "import sys; from fixed_answer_server import serve; serve(sys.stdin.buffer.read())"
    proc = subprocess.Popen([sys.executable, "-c", code], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=HERE)
    proc.stdin.write(body)
    proc.stdin.close()
    return proc, int(proc.stdout.readline())


def tls_front(tmp: str, ports: list[int]) -> dict[int, int]:
    """Starts stunnel in front of each port; returns the TLS port of each."""
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", f"{tmp}/key.pem", "-out", f"{tmp}/cert.pem"],
                   check=True, capture_output=True)
    fronts, sections = {}, []
    for port in ports:
        fronts[port] = free_port()
        sections.append(f"[p{port}]\naccept = 127.0.0.1:{fronts[port]}\nconnect = 127.0.0.1:{port}\n"
                        f"cert = {tmp}/cert.pem\nkey = {tmp}/key.pem\n")
    with open(f"{tmp}/stunnel.conf", "w") as conf:
        conf.write("foreground = yes\npid =\n" + "".join(sections))
    tunnel = subprocess.Popen(["stunnel", f"{tmp}/stunnel.conf"], stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    return fronts, tunnel


def free_port() -> int:
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(cmd: str, small: bool) -> tuple[float, float, int]:
    """(wall s, CPU s of the whole pipeline, peak RSS KiB of its largest process)."""
    # A small run has no wrapper process around it, whose start-up would hide
    # most of its cost: wait4 reports the child and every child it reaped.
    # Its peak memory is not reported (0), since the peak wait4 gives starts
    # from this process's own, copied at fork. A large run's peak comes from
    # /usr/bin/time, whose fork copies little.
    with tempfile.NamedTemporaryFile() as errors, tempfile.NamedTemporaryFile(mode="r") as peak:
        if "|" in cmd:
            argv, env = ["/bin/bash", "-c", f"set -o pipefail; {cmd}"], None
        else:
            words = shlex.split(cmd)
            settings = words[:next(i for i, w in enumerate(words) if "=" not in w)]
            argv, env = words[len(settings):], os.environ | dict(s.split("=", 1) for s in settings)
        if not small:
            argv = ["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name, *argv]
        start = time.perf_counter()
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=errors)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise SystemExit(f"command failed ({proc.returncode}): {cmd}\n{open(errors.name).read()}")
        return elapsed, usage.ru_utime + usage.ru_stime, 0 if small else int(peak.read().split()[-1])


def interleaved(commands: dict[str, str], rounds: int, small: bool = False) -> dict[str, tuple[float, float, int]]:
    samples = {name: ([], [], []) for name in commands}
    for cmd in commands.values():
        run(cmd, small)  # warm-up
    for _ in range(rounds):
        for name, cmd in commands.items():
            for series, value in zip(samples[name], run(cmd, small)):
                series.append(value)
    return {name: (statistics.median(w), statistics.median(c), max(m)) for name, (w, c, m) in samples.items()}


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: table.py CLI")
    cli = os.path.abspath(sys.argv[1])
    procs = []
    with tempfile.TemporaryDirectory() as tmp:
        plain, plain_port = serve("serve_pages.py", str(PAGES), "1000")
        reversed_, reversed_port = serve("serve_pages.py", str(PAGES), "1000", "reversed")
        events, events_port = serve("serve_events.py", str(EVENTS))
        sys.path.insert(0, HERE)
        from machines import machine
        small, small_port = fixed_answer_server(json.dumps({"data": {"machine": machine(1)}}).encode())
        procs += [plain, reversed_, events, small]
        fronts, tunnel = tls_front(tmp, [plain_port, small_port])
        procs.append(tunnel)
        try:
            print_table(cli, tmp, plain_port, reversed_port, events_port, small_port, fronts)
        finally:
            for proc in procs:
                proc.terminate()


def print_table(cli, tmp, plain_port, reversed_port, events_port, small_port, fronts):
    # Built beside the program by the benchmark build: what `version` cannot go
    # below, and what it could with a static C++ runtime.
    floors = {}
    for name in ("bench_floor", "bench_floor_static_runtime"):
        path = os.path.join(os.path.dirname(cli), "bench", name)
        if os.access(path, os.X_OK):
            floors[name] = path
    ours = f"HOME={tmp} SSL_CERT_FILE={tmp}/cert.pem {cli} --api-key bench --customer-id c"
    curl_pages = " ".join(f"http://127.0.0.1:{plain_port}/page/{k}" for k in range(PAGES))
    curl_tls_pages = " ".join(f"https://127.0.0.1:{fronts[plain_port]}/page/{k}" for k in range(PAGES))
    window = "--start 2024-05-01T00:00:00Z --end 2024-06-01T00:00:00Z"
    events = f"http://127.0.0.1:{events_port}/"
    big = interleaved({
        "list": f"{ours} --api-host http://127.0.0.1:{plain_port}/ list machines",
        "list reversed": f"{ours} --api-host http://127.0.0.1:{reversed_port}/ list machines",
        "curl pages": f"curl -sf {curl_pages}",
        "list https": f"{ours} --api-host https://127.0.0.1:{fronts[plain_port]}/ list machines",
        "curl https pages": f"curl -sf --cacert {tmp}/cert.pem {curl_tls_pages}",
        "event all": f"{ours} --api-host {events} event all {window}",
        "dashboard": f"{ours} --api-host {events} event dashboard {window}",
        "curl events": f"curl -sf {events}",
    }, ROUNDS)
    small = interleaved({
        "get machine https": f"{ours} --api-host https://127.0.0.1:{fronts[small_port]}/ get machine --id m-1",
        "curl small https": f"curl -sf --cacert {tmp}/cert.pem https://127.0.0.1:{fronts[small_port]}/",
        "version": f"{cli} version",
        "jq --version": "jq --version",
    } | floors, SMALL_ROUNDS, small=True)
    results = big | small
    rows = [
        (f"list machines, {PAGES} pages x 1,000, HTTP", "list", "curl pages", 2.5),
        ("  the same, members in reverse order", "list reversed", "curl pages", 4.0),
        ("  the same over HTTPS", "list https", "curl https pages", 1.5),
        (f"event all, {EVENTS:,} events", "event all", "curl events", 2.0),
        (f"event dashboard, {EVENTS:,} events", "dashboard", "curl events", 2.5),
        ("get machine, HTTPS, a new process", "get machine https", "curl small https", 1.05),
        ("version, a new process", "version", "jq --version", 1.3),
    ]
    floor_titles = {"bench_floor": "  its floor: our libraries, one line",
                    "bench_floor_static_runtime": "  that floor, static runtime, no parser"}
    rows += [(floor_titles[name], name, "jq --version", None) for name in floors]
    print(f"{'work':40} {'ours s':>8} {'CPU s':>7} {'MB':>6} {'anchor':>17} {'anchor s':>8} {'ratio':>6} "
          f"{'target':>6}  met")
    for title, name, anchor, target in rows:
        wall, cpu, rss = results[name]
        anchor_wall = results[anchor][0]
        ratio = wall / anchor_wall
        memory = f"{rss / 1024:6.1f}" if rss else f"{'-':>6}"
        goal = f"{target:6.2f}  {'yes' if ratio <= target else 'no'}" if target else f"{'-':>6}  -"
        print(f"{title:40} {wall:8.4f} {cpu:7.3f} {memory} {anchor:>17} {anchor_wall:8.4f} {ratio:6.2f} {goal}")


main()
