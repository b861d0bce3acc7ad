"""The four performance targets in one interleaved run:

1. at a real service's pace (a delay before each answer and a sending rate),
   every printing command within 1.05 times curl fetching the same answers
   from the same server at the same pace, for the plain answer and for the
   other forms of it; the same rows again with no delay (loopback);
2. peak memory at most twice the largest single answer plus 32 MB, in every
   form, for a page of tiny elements too, and flat across 10, 100 and 1,000
   pages (the peak at the most pages within 1.10 times that at the fewest);
3. `version` and `--help` within a third of `gh --version`, and one small
   request over HTTPS (a local stunnel with a throwaway certificate, which
   the program and curl both trust) within 1.05 times curl;
4. on loopback, within 5 times curl: a guard against waste, not a goal.

    python3 bench/table.py [--markdown] CLI

Each round runs every command once, each of ours beside its anchor (the two
in turn, which goes first alternating by round), so a busy machine slows
both alike; a row's ratio is the median over rounds of ours / anchor in the
same round, and its times are medians. Peak memory is the largest of a
command's runs, read by /usr/bin/time (a process forked from this one would
count this one's size as its own); the start-up rows are started with
nothing around them and give no memory. One server (bench/serve_table.py)
gives every answer.

Settings (environment): BENCH_ROUNDS (3) rounds; BENCH_SMALL_ROUNDS (60)
rounds of the start-up rows, spread over those; BENCH_MEMORY_ROUNDS (1) of
the rounds also run the rows that only measure memory; BENCH_DELAY_MS (50)
and BENCH_RATE_MBIT (100) the pace; BENCH_FORMS ("plain errors"; also
"other", "reversed"); BENCH_PAGES (20) pages of a listing at pace;
BENCH_MEMORY_PAGES ("10 100 1000"); BENCH_TINY_PAGES (3) pages of tiny
elements; BENCH_EVENTS (50000) events in one answer; BENCH_LOG_LINES (100000)
lines of the update log (about 8 MB). When the benchmark build's
bench/bench_floor (and bench_floor_static_runtime) lies beside CLI, the
start-up section shows it beside gh too, without a target."""

import os
import platform
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
MIB = 2**20


def setting(name: str, default: str) -> str:
    return os.environ.get(name, default)


ROUNDS = int(setting("BENCH_ROUNDS", "3"))
SMALL_ROUNDS = int(setting("BENCH_SMALL_ROUNDS", "60"))
MEMORY_ROUNDS = int(setting("BENCH_MEMORY_ROUNDS", "1"))
DELAY_MS = float(setting("BENCH_DELAY_MS", "50"))
RATE_MBIT = float(setting("BENCH_RATE_MBIT", "100"))
FORMS = setting("BENCH_FORMS", "plain errors").split()
PAGES = int(setting("BENCH_PAGES", "20"))
MEMORY_PAGES = [int(n) for n in setting("BENCH_MEMORY_PAGES", "10 100 1000").split()]
TINY_PAGES = int(setting("BENCH_TINY_PAGES", "3"))
EVENTS = int(setting("BENCH_EVENTS", "50000"))
LOG_LINES = int(setting("BENCH_LOG_LINES", "100000"))
WINDOW = ["--start", "2024-05-01T00:00:00Z", "--end", "2024-06-01T00:00:00Z"]
PACE_TARGET, LOOPBACK_TARGET, STARTUP_TARGET, FLAT_TARGET = 1.05, 5.0, 1 / 3, 1.10


@dataclass
class Command:
    argv: list[str]
    env: dict = field(default_factory=dict)
    small: bool = False  # started bare: timed exactly, no memory
    memory_only: bool = False  # run in the first BENCH_MEMORY_ROUNDS rounds only
    warm_up: bool = False
    runs: list = field(default_factory=list)  # (round, wall s, CPU s, peak KiB or 0)


def run(cmd: Command) -> tuple[float, float, int]:
    """(wall s, CPU s of the process and its children, peak RSS KiB or 0)."""
    with tempfile.NamedTemporaryFile() as errors, tempfile.NamedTemporaryFile(mode="r") as peak:
        argv = cmd.argv if cmd.small else ["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name, *cmd.argv]
        start = time.perf_counter()
        proc = subprocess.Popen(argv, env=os.environ | cmd.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=errors)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit(f"command failed ({os.waitstatus_to_exitcode(status)}): {' '.join(cmd.argv)}\n"
                             f"{open(errors.name, errors='replace').read()[-2000:]}")
        return wall, usage.ru_utime + usage.ru_stime, 0 if cmd.small else int(peak.read().split()[-1])


def measure(cmd: Command, round_: int):
    cmd.runs.append((round_, *run(cmd)))


def wall(cmd: Command) -> float:
    return statistics.median(r[1] for r in cmd.runs)


def cpu(cmd: Command) -> float:
    return statistics.median(r[2] for r in cmd.runs)


def peak_mib(*cmds: Command) -> float:
    return max(r[3] for c in cmds for r in c.runs) / 1024


def paired_ratio(ours: Command, anchor: Command) -> float:
    """The median over rounds of ours / anchor, each pair from one round
    (the k-th run of each within a round, for rows run more than once)."""
    def by_round(cmd):
        seen = {}
        for r in cmd.runs:
            seen.setdefault(r[0], []).append(r[1])
        return seen
    a, b = by_round(ours), by_round(anchor)
    ratios = [x / y for k in a.keys() & b.keys() for x, y in zip(a[k], b[k])]
    return statistics.median(ratios)


class Table:
    """The commands and the rows that read them."""

    def __init__(self):
        self.commands: dict[str, Command] = {}
        self.pairs: list[tuple[str, str]] = []  # run beside each other, in turn
        self.rows: list = []

    def add(self, name: str, cmd: Command) -> str:
        self.commands.setdefault(name, cmd)
        return name

    def pair(self, ours: str, anchor: str):
        if (ours, anchor) not in self.pairs:
            self.pairs.append((ours, anchor))

    def section(self, title: str):
        self.rows.append(("section", title))

    def ratio_row(self, title: str, ours: str, anchor: str, target):
        self.pair(ours, anchor)
        self.rows.append(("ratio", title, ours, anchor, target))

    def memory_row(self, title: str, names: list[str], answer_bytes: int):
        self.rows.append(("memory", title, names, answer_bytes))

    def flat_row(self, title: str, most: str, fewest: str):
        self.rows.append(("flat", title, most, fewest))

    def order(self, small: bool, with_memory: bool, flip: bool) -> list[Command]:
        """One round's commands: each of ours beside its anchor, the anchor
        first in a flipped round; each command once."""
        names = []
        for ours, anchor in self.pairs:
            names += [anchor, ours] if flip else [ours, anchor]
        names += [n for n, c in self.commands.items() if c.memory_only]
        seen, order = set(), []
        for name in names:
            cmd = self.commands[name]
            if name in seen or cmd.small != small or (cmd.memory_only and not with_memory):
                continue
            seen.add(name)
            order.append(cmd)
        return order

    def measure(self):
        for cmd in self.commands.values():
            if cmd.warm_up:
                run(cmd)
        for r in range(ROUNDS):
            for cmd in self.order(False, r < MEMORY_ROUNDS, r % 2 == 1):
                measure(cmd, r)
            for k in range(SMALL_ROUNDS // ROUNDS + (r < SMALL_ROUNDS % ROUNDS)):
                for cmd in self.order(True, False, k % 2 == 1):
                    measure(cmd, r)


class Setup:
    """The program, the server and the TLS front: what each row's commands run against."""

    def __init__(self, cli: str, tmp: str, port: int, tls_port: int):
        self.cli, self.tmp, self.port, self.tls_port = cli, tmp, port, tls_port

    def url(self, pace: str, form: str, kind: str) -> str:
        return f"http://127.0.0.1:{self.port}/{pace}/{form}/{kind}/"

    def size(self, form: str, kind: str) -> int:
        return int(urllib.request.urlopen(self.url("loopback", form, kind) + "size").read())

    def ours(self, url: str, *args: str, **flags) -> Command:
        argv = [self.cli, "--api-host", url, "--api-key", "bench", "--customer-id", "cust-0001", *args]
        return Command(argv, {"HOME": self.tmp, "SSL_CERT_FILE": f"{self.tmp}/cert.pem"}, **flags)


PRINTING = [  # (title, kind of answer, arguments)
    ("list machines, {pages} pages x 1,000", "pages-{pages}", ["list", "machines"]),
    ("event all, {events:,} events", "events", ["event", "all", *WINDOW]),
    ("event dashboard, {events:,} events", "events", ["event", "dashboard", *WINDOW]),
    ("get update_log --output, {log_mb:.0f} MB", "log", ["get", "update_log", "--machine", "M", "--event", "E",
                                                          "--output"]),
]


def applies(kind: str, form: str) -> bool:
    # An update log has no listed elements whose members could be reversed.
    return not (kind == "log" and form == "reversed")


def printing_rows(table: Table, s: Setup, pace: str, target: float) -> dict:
    """A section's rows: each printing command in each form beside curl."""
    log_mb = s.size("plain", "log") / 1e6
    for form in FORMS:
        for title, kind, args in PRINTING:
            kind = kind.format(pages=PAGES)
            if not applies(kind, form):
                continue
            url = s.url(pace, form, kind)
            ours = table.add(f"{pace} {form} {' '.join(args[:2])}",
                             s.ours(url, *args, warm_up=pace == "loopback"))
            fetch = [url + f"[0-{PAGES - 1}]"] if kind.startswith("pages") else [url]
            anchor = table.add(f"{pace} {form} curl {kind}", Command(["curl", "-q", "-sf", *fetch],
                                                                     warm_up=pace == "loopback"))
            text = title.format(pages=PAGES, events=EVENTS, log_mb=log_mb)
            table.ratio_row(f"{text}, {form}", ours, anchor, target)


def memory_rows(table: Table, s: Setup):
    for form in FORMS:
        for title, kind, args in PRINTING:
            kind = kind.format(pages=PAGES)
            if not applies(kind, form):
                continue
            names = [f"{pace} {form} {' '.join(args[:2])}" for pace in ("paced", "loopback")]
            text = title.format(pages=PAGES, events=EVENTS, log_mb=s.size("plain", "log") / 1e6)
            table.memory_row(f"{text}, {form} (both paces)", names, s.size(form, kind))
        counts = []
        for pages in MEMORY_PAGES:
            name = table.add(f"memory {form} list {pages}", s.ours(s.url("loopback", form, f"pages-{pages}"), "list",
                                                                   "machines", memory_only=True))
            counts.append(name)
            table.memory_row(f"list machines, {pages_of(pages)}, {form}", [name], s.size(form, f"pages-{pages}"))
        if len(counts) > 1:
            table.flat_row(f"  flat: {MEMORY_PAGES[-1]:,} pages beside {MEMORY_PAGES[0]:,}, {form}", counts[-1],
                           counts[0])
    tiny_mb = s.size("plain", "tiny-events") / MIB
    for form in FORMS:
        if form == "reversed":
            continue  # {"X":1} has one member: reversed, it is the plain form
        name = table.add(f"tiny {form} list", s.ours(s.url("loopback", form, f"tiny-pages-{TINY_PAGES}"), "list",
                                                     "machines", memory_only=True))
        table.memory_row(f"list machines, {pages_of(TINY_PAGES)} of {tiny_mb:.0f} MB of {{\"X\":1}}, {form}", [name],
                         s.size(form, f"tiny-pages-{TINY_PAGES}"))
        name = table.add(f"tiny {form} event all", s.ours(s.url("loopback", form, "tiny-events"), "event", "all",
                                                          *WINDOW, memory_only=True))
        table.memory_row(f"event all, {tiny_mb:.0f} MB of {{\"X\":1}}, {form}", [name], s.size(form, "tiny-events"))


def pages_of(count: int) -> str:
    return f"{count:,} page{'s' if count != 1 else ''}"


def startup_rows(table: Table, s: Setup):
    home = {"HOME": s.tmp}
    gh = table.add("gh --version", Command(["gh", "--version"], home, small=True, warm_up=True))
    for args in (["version"], ["--help"]):
        name = table.add(" ".join(args), Command([s.cli, *args], home, small=True, warm_up=True))
        table.ratio_row(f"{' '.join(args)}, a new process", name, gh, STARTUP_TARGET)
    url = f"https://127.0.0.1:{s.tls_port}/loopback/plain/machine/"
    ours = table.add("get machine https", s.ours(url, "get", "machine", "--id", "mach-1", small=True, warm_up=True))
    fetch = ["curl", "-q", "-sf", "--cacert", f"{s.tmp}/cert.pem", url]
    curl = table.add("curl machine https", Command(fetch, small=True, warm_up=True))
    table.ratio_row("get machine over HTTPS, a new process", ours, curl, PACE_TARGET)
    titles = {"bench_floor": "  start-up floor: our libraries, one line",
              "bench_floor_static_runtime": "  that floor, static runtime, no parser"}
    for name, title in titles.items():
        path = os.path.join(os.path.dirname(s.cli), "bench", name)
        if os.access(path, os.X_OK):
            table.ratio_row(title, table.add(name, Command([path], home, small=True, warm_up=True)), gh, None)


def build(table: Table, s: Setup):
    pace = f"{DELAY_MS:g} ms before each answer, {RATE_MBIT:g} Mbit/s"
    table.section(f"1. At a service's pace ({pace}): within {PACE_TARGET} x curl")
    printing_rows(table, s, "paced", PACE_TARGET)
    table.section(f"2. Peak memory: at most 2 x the largest answer + 32 MB; flat: within {FLAT_TARGET} x")
    memory_rows(table, s)
    table.section("3. Start-up: within a third of gh --version; one small HTTPS request within 1.05 x curl")
    startup_rows(table, s)
    table.section(f"4. On loopback (no delay): within {LOOPBACK_TARGET:g} x curl, a guard against waste")
    printing_rows(table, s, "loopback", LOOPBACK_TARGET)


def shown_time(seconds: float) -> str:
    return f"{seconds * 1000:.1f} ms" if seconds < 1 else f"{seconds:.3f} s"


def row_cells(table: Table, row) -> list[str]:
    """Title, ours, anchor, ratio, target, met."""
    kind, title = row[0], row[1]
    c = table.commands
    if kind == "ratio":
        ours, anchor, target = c[row[2]], c[row[3]], row[4]
        ratio = paired_ratio(ours, anchor)
        anchor_name = "curl" if anchor.argv[0] == "curl" else " ".join(os.path.basename(w) for w in anchor.argv)
        goal, met = (f"<= {target:.3g}", "yes" if ratio <= target else "no") if target else ("-", "-")
        return [title, shown_time(wall(ours)), f"{anchor_name} {shown_time(wall(anchor))}", f"{ratio:.3f}", goal, met]
    if kind == "memory":
        peak, bound = peak_mib(*(c[n] for n in row[2])), 2 * row[3] / MIB + 32
        return [title, f"{peak:.1f} MB", f"bound {bound:.1f} MB", f"{peak / bound:.3f}", "<= 1",
                "yes" if peak <= bound else "no"]
    most, fewest = peak_mib(c[row[2]]), peak_mib(c[row[3]])
    return [title, f"{most:.1f} MB", f"fewest {fewest:.1f} MB", f"{most / fewest:.3f}", f"<= {FLAT_TARGET}",
            "yes" if most <= FLAT_TARGET * fewest else "no"]


def print_table(table: Table, markdown: bool):
    head = ["row", "ours", "anchor", "ratio", "target", "met"]
    lines, met, total = [], 0, 0
    for row in table.rows:
        if row[0] == "section":
            lines.append(("section", row[1]))
            continue
        cells = row_cells(table, row)
        lines.append(("row", cells))
        total += cells[5] != "-"
        met += cells[5] == "yes"
    if markdown:
        print("| " + " | ".join(head) + " |\n|" + "---|" * len(head))
        for kind, value in lines:
            print(f"| **{value}** |" + " |" * (len(head) - 1) if kind == "section" else "| " + " | ".join(value) + " |")
    else:
        widths = [max(len(head[i]), *(len(v[i]) for k, v in lines if k == "row")) for i in range(len(head))]
        fmt = "  ".join(f"{{:{'<' if i == 0 else '>'}{w}}}" for i, w in enumerate(widths))
        print(fmt.format(*head))
        for kind, value in lines:
            print(f"\n{value}" if kind == "section" else fmt.format(*value))
    print(f"\n{met} of {total} targets met")


def print_details(table: Table, markdown: bool):
    """Every command's median wall and CPU time, peak memory and runs."""
    print("\nEach command: median wall, median CPU, peak memory, runs")
    if markdown:
        print("\n| command | wall | CPU | peak | runs |\n|---|---|---|---|---|")
    for name, cmd in table.commands.items():
        memory = f"{peak_mib(cmd):.1f} MB" if not cmd.small else "-"
        cells = [name, shown_time(wall(cmd)), shown_time(cpu(cmd)), memory, str(len(cmd.runs))]
        print("| " + " | ".join(cells) + " |" if markdown else
              f"  {cells[0]:34} {cells[1]:>10} {cells[2]:>10} {cells[3]:>9} {cells[4]:>4}")


def machine() -> str:
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
                 platform.processor())
    memory = next(int(line.split()[1]) for line in open("/proc/meminfo") if line.startswith("MemTotal"))
    return f"{model}, {os.cpu_count()} cores, {memory / 2**20:.0f} GiB, Linux {platform.release()}"


def tls_front(tmp: str, port: int) -> tuple[int, subprocess.Popen]:
    """stunnel on a free port in front of port, with a throwaway certificate
    for 127.0.0.1 in tmp/cert.pem."""
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", f"{tmp}/key.pem", "-out", f"{tmp}/cert.pem"],
                   check=True, capture_output=True)
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        front = s.getsockname()[1]
    with open(f"{tmp}/stunnel.conf", "w") as conf:
        conf.write(f"foreground = yes\npid =\n[table]\naccept = 127.0.0.1:{front}\nconnect = 127.0.0.1:{port}\n"
                   f"cert = {tmp}/cert.pem\nkey = {tmp}/key.pem\n")
    tunnel = subprocess.Popen(["stunnel", f"{tmp}/stunnel.conf"], stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while True:
        try:
            socket.create_connection(("127.0.0.1", front), timeout=1).close()
            return front, tunnel
        except OSError:
            if time.monotonic() > deadline or tunnel.poll() is not None:
                raise SystemExit("stunnel did not start (is it installed? scripts/install-deps bench)")
            time.sleep(0.05)


def main():
    args = sys.argv[1:]
    markdown = "--markdown" in args
    args = [a for a in args if a != "--markdown"]
    if len(args) != 1 or ROUNDS < 1:
        raise SystemExit("usage: table.py [--markdown] CLI   (BENCH_ROUNDS >= 1)")
    cli = os.path.abspath(args[0])
    begun = time.monotonic()
    server = subprocess.Popen([sys.executable, "-B", os.path.join(HERE, "serve_table.py"), "--forms", ",".join(FORMS),
                               "--events", str(EVENTS), "--log-lines", str(LOG_LINES), "--delay-ms", str(DELAY_MS),
                               "--rate-mbit", str(RATE_MBIT)], stdout=subprocess.PIPE)
    tunnel = None
    try:
        with tempfile.TemporaryDirectory() as tmp:
            port = int(server.stdout.readline())
            tls_port, tunnel = tls_front(tmp, port)
            table = Table()
            build(table, Setup(cli, tmp, port, tls_port))
            table.measure()
            print(f"{cli}\n{machine()}; rounds {ROUNDS}, start-up rounds {SMALL_ROUNDS}, memory rounds "
                  f"{MEMORY_ROUNDS}, forms {', '.join(FORMS)}\n")
            print_table(table, markdown)
            print_details(table, markdown)
            print(f"\n(the whole table took {time.monotonic() - begun:.0f} s)")
    finally:
        for proc in (tunnel, server):
            if proc is not None:
                proc.terminate()


main()
