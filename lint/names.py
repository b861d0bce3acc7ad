#!/usr/bin/env python3
"""The naming check: clang-tidy's readability-identifier-naming over the
batched sources of a build's compile database, the names the design gives
left as they are.

    names.py BUILD_DIR [--fix] [--only REGEX]

The given names are filtered from clang-tidy's findings here rather than by
its IgnoredRegexp options: a regex of some 450 alternatives, matched against
every declaration of every header, made the check five times slower.
"""
import argparse, json, os, re, shutil, subprocess, sys, tempfile

LINT = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(LINT)
FINDING = re.compile(r"^(/\S+?):(\d+):(\d+): (warning|error): (.*?) \[([\w\-.,]+)\]$")
NAMED = re.compile(r"invalid case style for [a-z ]+ '([^']+)'")


def clang_database(build, work):
    """The compile database as clang reads it: the language level's name it
    knows, the precompiled headers as text instead of g++'s binary form, the
    concepts level the standard library's <expected> asks for, g++'s own
    header folder (libbacktrace) after clang's, and silence about g++'s own
    warning options (the tests' Release flags)."""
    gcc_include = subprocess.run(["g++", "-print-file-name=include"], capture_output=True,
                                 text=True, check=True).stdout.strip()
    copies = {}

    def text_pch(match):
        source = match.group(1)
        if source not in copies:
            copies[source] = f"{work}/pch_{len(copies)}.hpp"
            shutil.copy(source, copies[source])
        return f"-include {copies[source]}"

    entries = []
    for entry in json.load(open(f"{build}/compile_commands.json")):
        command = entry["command"].replace("-std=gnu++23", "-std=gnu++2b").replace(" -Winvalid-pch", "")
        command = re.sub(r"-include (\S+cmake_pch\.hxx)", text_pch, command)
        command += f" -D__cpp_concepts=202002L -Wno-macro-redefined -Wno-unknown-warning-option -idirafter {gcc_include}"
        entries.append(dict(entry, command=command))
    json.dump(entries, open(f"{work}/compile_commands.json", "w"))


def given_names():
    with open(f"{LINT}/given_names.txt") as names:
        return {line.strip() for line in names if line.strip() and not line.startswith("#")}


def run_tidy(work, only, fixes):
    command = ["run-clang-tidy-16", "-quiet", "-j", str(os.cpu_count() or 2), "-p", work,
               "-config-file", f"{LINT}/naming.yaml", "-header-filter", f"^{ROOT}/(src|tests|bench)/"]
    if fixes:
        command += ["-export-fixes", fixes]
    run = subprocess.run(command + [only], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def findings(output, given):
    seen, left = set(), []
    for line in output.splitlines():
        match = FINDING.match(line)
        if not match or line in seen:
            continue
        seen.add(line)
        # only the naming rule and what keeps clang from reading a source
        if match.group(6).split(",")[0] not in ("readability-identifier-naming", "clang-diagnostic-error"):
            continue
        named = NAMED.search(match.group(5))
        if named and named.group(1) in given:
            continue
        left.append(line)
    return sorted(left)


def apply_fixes(fixes, given, work):
    """Applies clang-tidy's renames but those of a given name. A replacement
    counts only where the file holds the old name: in a template, a member
    named through a template parameter is reported once per instantiation."""
    import yaml
    data = yaml.safe_load(open(fixes))
    texts, keep = {}, []
    for diagnostic in data.get("Diagnostics", []):
        named = NAMED.search(diagnostic["DiagnosticMessage"]["Message"])
        if not named or named.group(1) in given:
            continue
        old = named.group(1).encode()
        replacements = []
        for replacement in diagnostic["DiagnosticMessage"].get("Replacements", []):
            path = replacement["FilePath"]
            if path not in texts:
                texts[path] = open(path, "rb").read()
            offset = replacement["Offset"]
            if texts[path][offset:offset + replacement["Length"]] == old:
                replacements.append(replacement)
        diagnostic["DiagnosticMessage"]["Replacements"] = replacements
        keep.append(diagnostic)
    data["Diagnostics"] = keep
    os.makedirs(f"{work}/fixes")
    yaml.safe_dump(data, open(f"{work}/fixes/all.yaml", "w"))
    subprocess.run(["clang-apply-replacements-16", f"{work}/fixes"], check=True)
    return len(keep)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--fix", action="store_true")
    parser.add_argument("--only", default="/Unity/")
    args = parser.parse_args()
    if not os.path.exists(f"{args.build}/compile_commands.json"):
        sys.exit(f"Error: no compile database in {args.build} (configure it first)")
    given = given_names()
    with tempfile.TemporaryDirectory() as work:
        clang_database(args.build, work)
        fixes = f"{work}/fixes.yaml" if args.fix else None
        status, output = run_tidy(work, args.only, fixes)
        left = findings(output, given)
        if args.fix:
            print(f"renamed: {apply_fixes(fixes, given, work)} declarations")
    print("\n".join(left))
    if status != 0 and not left:
        print(output, file=sys.stderr)
        sys.exit("Error: clang-tidy failed")
    if left:
        sys.exit(f"{len(left)} names break the rule (lint/naming.yaml)")


if __name__ == "__main__":
    main()
