#!/usr/bin/python3
"""Runs the bench (under Wine for the Windows bench) on a table of command
lines and holds each to its exit status and the first line it prints
(standard error's, or standard output's when that is empty). A usage error
is its line and where to look: at most five lines in all. A port this script
holds on loopback stands for a busy one.

    check_command_lines.py [--runner wine] BENCH MODULE SOURCE_DIR SCRATCH_DIR
"""
import argparse
import os
import socket
import subprocess
import sys

PROCESS_SECONDS = 120  # Wine's first start in a fresh prefix is slow
USAGE_ERROR_LINES = 5
COMMANDS = ["list", "run", "check", "show", "render", "describe", "serve", "diff", "fly"]

# (arguments, exit status, first line). In the words: {module}, {scratch},
# {panel} (the README's panel.cfg), {tikc} (a scenario with that slip), {busy}
# (a port held by this script).
ROWS = [
    (["render", "--scale", "99"], 2, "avstack-bench: --scale must be above 0 and at most 8, not 99"),
    (["render", "--sacle", "2"], 2, "avstack-bench: unknown option --sacle; did you mean --scale?"),
    (["serve", "-port", "5"], 2, "avstack-bench: unknown option -port; did you mean --port?"),
    (["list", "--bogus"], 2, "avstack-bench: unknown option --bogus"),
    (["serve", "--port"], 2, "avstack-bench: --port needs a number N"),
    (["serve", "--port", "70000"], 2, 'avstack-bench: --port needs a number 0 to 65535, not "70000"'),
    (["render", "{panel}", "--panel", "--output", "{scratch}"], 2,
     "avstack-bench: --panel needs a panel.cfg FILE, not the option --output"),
    (["render", "--module", "{module}", "--output", "{scratch}", "{panel}"], 2,
     "avstack-bench: {panel}:1: unknown command '//'; this file reads as a panel.cfg ([Window00] on line 2), "
     "not a scenario: give a panel.cfg with --panel"),
    (["show", "a.scn", "b.scn"], 2, "avstack-bench: show takes at most one file; given a.scn and b.scn"),
    (["diff", "a.so"], 2, "avstack-bench: diff needs the OLD and NEW module files"),
    (["run", "--module", "{module}", "{tikc}"], 2, "{tikc}:1: unknown command 'tikc'; did you mean tick?"),
    (["describe", "--module", "{module}", "--output", "{scratch}"], 2,
     "avstack-bench: cannot write the gauge reference {scratch}: it is a folder; name a file in it"),
    (["describe", "--module", "{module}", "--output", "{scratch}/none/gauges.md"], 2,
     "avstack-bench: cannot write the gauge reference {scratch}/none/gauges.md: the folder {scratch}/none does "
     "not exist"),
    (["serve", "--module", "{module}", "--port", "{busy}"], 2,
     "avstack-bench: cannot listen on 127.0.0.1 port {busy}: another program holds the port (a serve still "
     "running?); --port N serves on another port, --port 0 on a free one (./run.sh: AVSTACK_LIVE_PORT=N)"),
    (["fly", "{scratch}/none.route", "--output", "{scratch}/track.csv"], 2,
     "avstack-bench: cannot read the route file {scratch}/none.route: no such file"),
    ([], 2, "avstack-bench: no command given"),
    (["lsit"], 2, "avstack-bench: unknown command 'lsit'; did you mean list?"),
    (["--help"], 0, "usage: avstack-bench COMMAND [--module PATH] [ARGUMENTS]"),
    (["help", "render"], 0, "usage of avstack-bench render:"),
    (["help", "rnu"], 2, "avstack-bench: unknown command 'rnu'; did you mean run?"),
    (["show", "--module", "{module}", "--trak", "t.csv"], 2,
     "avstack-bench: unknown option --trak; did you mean --track?"),
    (["list", "--module", "{module}", "--navaids", "nav.dat"], 2,
     "avstack-bench: list does not take --navaids and --track"),
    (["show", "--module", "{module}", "--navaids", "{scratch}/none.dat"], 2,
     "avstack-bench: cannot read the navaid file {scratch}/none.dat: no such file"),
    (["run", "--module", "{module}", "--track", "{tikc}", "{tikc}"], 2,
     "avstack-bench: {tikc}:1: unknown column 'tikc' (the columns are time_s, lat_deg, lon_deg, alt_ft, heading_deg, "
     "ground_speed_kt, fuel_flow_gph and fuel_gal)"),
] + [([command, "--help"], 0, "usage of avstack-bench %s:" % command) for command in COMMANDS] + [
    (["render", "--scale", "99", "-h"], 0, "usage of avstack-bench render:"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", default="")
    parser.add_argument("bench")
    parser.add_argument("module")
    parser.add_argument("source_dir")
    parser.add_argument("scratch_dir")
    arguments = parser.parse_args()
    scratch = arguments.scratch_dir
    os.makedirs(scratch, exist_ok=True)
    tikc = os.path.join(scratch, "tikc.scn")
    with open(tikc, "w") as file:
        file.write("tikc\n")
    environment = dict(os.environ)
    if arguments.runner:
        environment.setdefault("WINEDEBUG", "-all")
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    words = {"module": arguments.module, "scratch": scratch, "tikc": tikc,
             "panel": os.path.join(arguments.source_dir, "docs", "panel.cfg"), "busy": str(busy.getsockname()[1])}
    failures = []
    for row_arguments, status, first in ROWS:
        line = [word.format(**words) for word in row_arguments]
        expected = first.format(**words)
        command = ([arguments.runner] if arguments.runner else []) + [arguments.bench] + line
        done = subprocess.run(command, capture_output=True, text=True, env=environment, timeout=PROCESS_SECONDS)
        errors = done.stderr.replace("\r", "").splitlines()
        output = done.stdout.replace("\r", "").splitlines()
        printed = errors or output or [""]
        problems = []
        if done.returncode != status:
            problems.append("exit status %d, not %d" % (done.returncode, status))
        if printed[0] != expected:
            problems.append("first line\n    %s\n  not\n    %s" % (printed[0], expected))
        if expected.startswith("usage of avstack-bench ") and not (
                len(output) > 1 and output[1].startswith("  " + expected.split()[3].rstrip(":") + " ")):
            problems.append("no usage lines of its own under the first")
        if status == 2 and len(errors) + len(output) > USAGE_ERROR_LINES:
            problems.append("%d lines, more than %d" % (len(errors) + len(output), USAGE_ERROR_LINES))
        shown = " ".join(["avstack-bench"] + line)
        if problems:
            failures.append(shown)
            print("FAIL %s: %s\n  it printed:\n%s" % (shown, "; ".join(problems), done.stderr + done.stdout))
        else:
            print("ok   %s" % shown)
    busy.close()
    if failures:
        sys.exit("%d of %d command lines failed" % (len(failures), len(ROWS)))
    print("every command line answered as the table says")


if __name__ == "__main__":
    main()
