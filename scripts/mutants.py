#!/usr/bin/python3
"""Mutation sampling of the bench's own sources.

Lists every single fault of a few plain kinds that can be put into
bench/state, bench/effects, bench/panel, bench/scenario and bench/host
(operators swapped, constants off by one, a statement deleted, a condition
flipped, a return replaced), picks a sample with a fixed seed, and applies
them one at a time in place: rebuild the native preset, run the suite with
--stop-on-failure, put the file back. A mutant the suite fails on is killed;
one it passes survived; one that does not build does not count.

    scripts/mutants.py --list                 # how many faults there are, by file
    scripts/mutants.py --count 100 --seed 20  # the measure (about a minute a mutant)
    scripts/mutants.py --only bench/state/calculator.cpp:268   # every fault of one line

Results go to build/native/mutants/results.jsonl, one line a mutant, as they
come; --resume runs only those of the sample not in it yet, --survivors runs
again those that survived (after a test was added for them). The report
(build/native/mutants/report.txt and standard output) lists each survivor's
file:line and change.

The original of the file under mutation is kept in build/native/mutants/
original/ until it is back in place; a run that was killed outright puts it
back when the tool starts next.
"""

import argparse
import dataclasses
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DIRECTORIES = ["bench/state", "bench/effects", "bench/panel", "bench/scenario", "bench/host"]
BUILD_DIR = ROOT / "build" / "native"
WORK_DIR = BUILD_DIR / "mutants"
ORIGINAL_DIR = WORK_DIR / "original"

# The browser test drives a real browser for 20 s and reaches the bench only
# through the live panel; it is left out of every mutant's run.
EXCLUDED_TESTS = r"^browser\.live_panel$"


@dataclasses.dataclass(frozen=True)
class Mutant:
    path: str  # relative to ROOT
    line: int  # from 1
    column: int  # from 1, where the changed text starts
    kind: str
    before: str  # the text replaced
    after: str

    def key(self):
        return f"{self.path}:{self.line}:{self.column}:{self.kind}:{self.after}"

    def describe(self):
        return f"{self.path}:{self.line}: {self.kind}: `{self.before}` -> `{self.after}`"


# ---------------------------------------------------------------------------
# Finding the faults
# ---------------------------------------------------------------------------


def mask_line(line, in_comment):
    """The line with comments and the insides of string and character
    literals blanked out (same length), and whether a block comment is still
    open at its end."""
    out = []
    i = 0
    quote = None
    while i < len(line):
        c = line[i]
        if in_comment:
            if line.startswith("*/", i):
                in_comment = False
                out.append("  ")
                i += 2
            else:
                out.append(" ")
                i += 1
            continue
        if quote:
            if c == "\\" and i + 1 < len(line):
                out.append("  ")
                i += 2
                continue
            if c == quote:
                quote = None
                out.append(c)
            else:
                out.append(" ")
            i += 1
            continue
        if line.startswith("//", i):
            out.append(" " * (len(line) - i))
            break
        if line.startswith("/*", i):
            in_comment = True
            out.append("  ")
            i += 2
            continue
        if c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and line[i - 1].isalnum() and i + 1 < len(line) and line[i + 1].isalnum():
                out.append(c)
                i += 1
                continue
            quote = c
        out.append(c)
        i += 1
    return "".join(out), in_comment


# Binary operators written with a blank on each side, as the sources are
# formatted; templates (std::vector<int>), pointers and unary signs are not.
SWAPS = {
    "<": ["<="],
    "<=": ["<"],
    ">": [">="],
    ">=": [">"],
    "==": ["!="],
    "!=": ["=="],
    "+": ["-"],
    "-": ["+"],
    "*": ["/"],
    "/": ["*"],
    "%": ["*"],
    "&&": ["||"],
    "||": ["&&"],
    "+=": ["-="],
    "-=": ["+="],
    "&": ["|"],
    "|": ["&"],
    "<<": [">>"],
    ">>": ["<<"],
}
OPERATOR = re.compile(r"(?<= )(<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|<|>|\+|-|\*|/|%|&|\|)(?= )")
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+\.\d+|\d+)(?=[uUlLfF]*(?![\w.]))")
STREAM = re.compile(r"\"|\b(out|std::cout|std::cerr|stream|text|message)\b")
INCREMENT = re.compile(r"\+\+|--")
BOOLEAN = re.compile(r"\b(true|false)\b")
RETURN = re.compile(r"\breturn\s+([^;]+);")
CONDITION = re.compile(r"\b(if|while) \(")
NOT_A_STATEMENT = re.compile(r"(case|default|using|namespace|struct|class|enum|template|typedef|public|private|"
                             r"protected|friend|constexpr|static|extern)\b|return\s*[^;\s]|[^\w(*+-]")


def matching_parenthesis(text, open_at):
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return None


def faults_of_line(path, number, line, masked, previous_code):
    stripped = masked.strip()
    if not stripped or stripped.startswith("#") or "static_assert" in masked:
        return
    for match in OPERATOR.finditer(masked):
        # "operator<" and the like name an operator; they do not apply one.
        if masked[: match.start()].rstrip().endswith("operator"):
            continue
        # Stream insertion is no shift.
        if match.group(1) in ("<<", ">>") and STREAM.search(line):
            continue
        for after in SWAPS[match.group(1)]:
            yield Mutant(path, number, match.start() + 1, "operator", match.group(1), after)
    for match in NUMBER.finditer(masked):
        text = match.group(1)
        if text.lower().startswith("0x"):
            value = int(text, 16)
            changed = [hex(value + 1)] + ([hex(value - 1)] if value > 0 else [])
        elif "." in text:
            changed = [repr(float(text) + 1.0)]
        else:
            value = int(text)
            changed = [str(value + 1)] + ([str(value - 1)] if value > 0 else [])
        for after in changed:
            yield Mutant(path, number, match.start() + 1, "constant", text, after)
    for match in INCREMENT.finditer(masked):
        after = "--" if match.group(0) == "++" else "++"
        yield Mutant(path, number, match.start() + 1, "increment", match.group(0), after)
    for match in BOOLEAN.finditer(masked):
        after = "false" if match.group(1) == "true" else "true"
        yield Mutant(path, number, match.start() + 1, "boolean", match.group(1), after)
    for match in CONDITION.finditer(masked):
        open_at = match.end() - 1
        close_at = matching_parenthesis(masked, open_at)
        if close_at is None:
            continue
        condition = line[open_at + 1 : close_at]
        yield Mutant(path, number, open_at + 2, "condition", condition, f"!({condition})")
    for match in RETURN.finditer(masked):
        if match.group(1).strip() in ("{}", "0", "nullptr", "false", "true"):
            continue
        expression = line[match.start(1) : match.end(1)]
        yield Mutant(path, number, match.start(1) + 1, "return", expression, "{}")
    # A whole statement on one line, after the end of another (or a block's
    # or label's start): replaced by an empty block, so that the body of an
    # if or a loop stays a body. A return with a value is replaced instead.
    if (
        stripped.endswith(";")
        and previous_code.rstrip().endswith((";", "{", "}", ")", ":", "else"))
        and not NOT_A_STATEMENT.match(stripped)
    ):
        start = len(line) - len(line.lstrip())
        yield Mutant(path, number, start + 1, "statement", line.strip(), "{}")


def faults_of_file(path):
    text = (ROOT / path).read_text()
    in_comment = False
    previous_code = "{"
    for number, line in enumerate(text.split("\n"), start=1):
        masked, in_comment = mask_line(line, in_comment)
        yield from faults_of_line(path, number, line, masked, previous_code)
        if masked.strip():
            previous_code = masked


def source_files():
    files = []
    for directory in DIRECTORIES:
        for file in sorted((ROOT / directory).rglob("*")):
            if file.suffix in (".cpp", ".h"):
                files.append(str(file.relative_to(ROOT)))
    return files


def all_faults():
    faults = []
    seen = set()
    for path in source_files():
        for fault in faults_of_file(path):
            if fault.key() not in seen:
                seen.add(fault.key())
                faults.append(fault)
    return faults


def apply(fault, text):
    lines = text.split("\n")
    line = lines[fault.line - 1]
    at = fault.column - 1
    assert line[at : at + len(fault.before)] == fault.before, fault.describe()
    lines[fault.line - 1] = line[:at] + fault.after + line[at + len(fault.before) :]
    return "\n".join(lines)


# ---------------------------------------------------------------------------
# Running them
# ---------------------------------------------------------------------------


class Restorer:
    """Keeps the original of the file under mutation beside the build and puts
    it back however the run ends; a copy left by a run killed outright is put
    back first."""

    def __init__(self):
        ORIGINAL_DIR.mkdir(parents=True, exist_ok=True)
        self.current = None
        for kept in ORIGINAL_DIR.rglob("*"):
            if kept.is_file():
                target = ROOT / kept.relative_to(ORIGINAL_DIR)
                print(f"putting back {target.relative_to(ROOT)} from an interrupted run", flush=True)
                shutil.copy2(kept, target)
                kept.unlink()

    def mutate(self, fault):
        source = ROOT / fault.path
        kept = ORIGINAL_DIR / fault.path
        kept.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, kept)
        self.current = fault.path
        source.write_text(apply(fault, source.read_text()))

    def restore(self):
        if self.current is None:
            return
        kept = ORIGINAL_DIR / self.current
        shutil.copyfile(kept, ROOT / self.current)
        kept.unlink()
        self.current = None


def run(command, limit_seconds, log):
    """The command's exit code, or None when it ran out of time."""
    with open(log, "w") as out:
        process = subprocess.Popen(command, cwd=ROOT, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            return process.wait(timeout=limit_seconds)
        except subprocess.TimeoutExpired:
            return None
        finally:
            # Nothing it started outlives it: a hung test, or an interrupted run.
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def build(limit_seconds, log):
    return run(["cmake", "--build", "--preset", "native", "-j", "2"], limit_seconds, log)


# Each test takes at most a few seconds unmutated; a mutant that makes one
# loop for ever is killed by this limit.
TEST_SECONDS = 60


def test(limit_seconds, log):
    return run(
        [
            "ctest", "--preset", "native", "--stop-on-failure", "-j", "2",
            "-E", EXCLUDED_TESTS, "--timeout", str(TEST_SECONDS),
        ],
        limit_seconds,
        log,
    )


def first_failure(log):
    for line in Path(log).read_text(errors="replace").splitlines():
        if "***Failed" in line or "***Timeout" in line or "***Exception" in line or "Subprocess aborted" in line:
            return re.sub(r"\.{3,}", " ", line.strip())
    return ""


def judge(fault, restorer, build_seconds, test_seconds):
    log_dir = WORK_DIR / "logs"
    log_dir.mkdir(parents=True, exist_ok=True)
    restorer.mutate(fault)
    try:
        started = time.monotonic()
        built = build(build_seconds, log_dir / "build.log")
        if built != 0:
            return {"result": "not built", "seconds": round(time.monotonic() - started)}
        tested = test(test_seconds, log_dir / "test.log")
        seconds = round(time.monotonic() - started)
        if tested is None:
            return {"result": "killed", "by": "the suite ran out of time", "seconds": seconds}
        if tested != 0:
            return {"result": "killed", "by": first_failure(log_dir / "test.log"), "seconds": seconds}
        return {"result": "survived", "seconds": seconds}
    finally:
        restorer.restore()


def report(results, out):
    built = [r for r in results if r["result"] != "not built"]
    killed = [r for r in built if r["result"] == "killed"]
    survived = [r for r in built if r["result"] == "survived"]
    lines = [
        f"{len(results)} mutants: {len(killed)} killed, {len(survived)} survived, "
        f"{len(results) - len(built)} did not build",
    ]
    if built:
        lines.append(f"the suite fails on {100.0 * len(killed) / len(built):.1f} % of the {len(built)} that built")
    if survived:
        lines.append("survivors:")
        lines += [f"  {r['fault']}" for r in survived]
    text = "\n".join(lines) + "\n"
    out.write(text)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", type=int, default=20, help="the sample's seed (default 20)")
    parser.add_argument("--count", type=int, default=100, help="mutants in the sample (default 100)")
    parser.add_argument("--only", metavar="FILE:LINE", help="every fault of one line instead of a sample")
    parser.add_argument("--list", action="store_true", help="count the faults by file and stop")
    parser.add_argument("--show", action="store_true", help="print the sample and stop")
    parser.add_argument("--resume", action="store_true", help="keep the results file and run what it lacks")
    parser.add_argument("--survivors", action="store_true",
                        help="keep the results file and run again only the mutants that survived in it")
    parser.add_argument("--build-seconds", type=int, default=900, help="time limit of a mutant's build")
    parser.add_argument("--test-seconds", type=int, default=600, help="time limit of a mutant's whole test run")
    arguments = parser.parse_args()

    faults = all_faults()
    if arguments.list:
        counts = {}
        for fault in faults:
            counts[fault.path] = counts.get(fault.path, 0) + 1
        for path, count in counts.items():
            print(f"{count:5} {path}")
        print(f"{len(faults):5} in all")
        return 0
    if arguments.only:
        path, line = arguments.only.rsplit(":", 1)
        sample = [f for f in faults if f.path == path and f.line == int(line)]
    else:
        sample = random.Random(arguments.seed).sample(faults, min(arguments.count, len(faults)))
    if arguments.show:
        for fault in sample:
            print(fault.describe())
        return 0

    WORK_DIR.mkdir(parents=True, exist_ok=True)
    results_file = WORK_DIR / "results.jsonl"
    results = []
    if (arguments.resume or arguments.survivors) and results_file.exists():
        keys = {f.key() for f in sample}
        results = [r for r in map(json.loads, results_file.read_text().splitlines()) if r["key"] in keys]
        if arguments.survivors:
            results = [r for r in results if r["result"] != "survived"]
        results_file.write_text("".join(json.dumps(r) + "\n" for r in results))
    else:
        results_file.write_text("")
    done = {r["key"] for r in results}

    # Every signal that ends the run goes through the finally clauses.
    def interrupted(number, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGHUP, interrupted)
    restorer = Restorer()
    if build(arguments.build_seconds, WORK_DIR / "baseline-build.log") != 0:
        print("the unmutated sources do not build; see build/native/mutants/baseline-build.log", file=sys.stderr)
        return 2
    if test(arguments.test_seconds, WORK_DIR / "baseline-test.log") != 0:
        print("the suite fails without a mutant; see build/native/mutants/baseline-test.log", file=sys.stderr)
        return 2
    try:
        for index, fault in enumerate(sample, start=1):
            if fault.key() in done:
                continue
            outcome = judge(fault, restorer, arguments.build_seconds, arguments.test_seconds)
            outcome.update({"key": fault.key(), "fault": fault.describe()})
            results.append(outcome)
            with open(results_file, "a") as out:
                out.write(json.dumps(outcome) + "\n")
            by = f" ({outcome['by']})" if outcome.get("by") else ""
            print(f"[{index}/{len(sample)}] {outcome['result']}{by}, {outcome['seconds']} s: {fault.describe()}",
                  flush=True)
    except KeyboardInterrupt:
        print("interrupted; the sources are as they were", file=sys.stderr)
    finally:
        restorer.restore()
        # The build tree holds the last mutant's objects; bring it back to the sources.
        build(arguments.build_seconds, WORK_DIR / "final-build.log")
    with open(WORK_DIR / "report.txt", "w") as out:
        report(results, out)
    report(results, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
