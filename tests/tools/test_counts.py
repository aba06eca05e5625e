#!/usr/bin/env python3
"""Counts of one part of ./test.sh from the JUnit files ctest wrote.

    test_counts.py PART LABEL=FILE...

Prints a line for each test that was skipped, with the reason GoogleTest gave
(a case skipped inside a test that ran, as the Windows build's single unit
process has them, is told too), then, as its last line, the part's counts:
"native 583 passed, 2 skipped (x87 precision: 32-bit Windows only: 2), 0 failed".
With several files the labels name where the tests ran.
"""
import collections
import re
import sys
import xml.etree.ElementTree as ElementTree

# GoogleTest's "FILE:LINE: Skipped" line, then the reason on the next one.
SKIP_REASON = re.compile(r"^\S+:\d+: Skipped\r?\n(.*)$", re.MULTILINE)
SHOWN_FAILURES = 3


def main(arguments):
    if len(arguments) < 2 or any("=" not in argument for argument in arguments[1:]):
        sys.exit("usage: test_counts.py PART LABEL=FILE...")
    part = arguments[0]
    passed, skipped, failed, labels = 0, 0, [], []
    reasons = collections.Counter()
    for argument in arguments[1:]:
        label, file = argument.split("=", 1)
        labels.append(label)
        for case in ElementTree.parse(file).getroot().iter("testcase"):
            name, status = case.get("name"), case.get("status")
            output = case.findtext("system-out") or ""
            found = SKIP_REASON.findall(output) or ["no reason given"]
            if status == "notrun":
                skipped += 1
                for reason in found[:1]:
                    reasons[reason.strip()] += 1
                    print(f"{part}: skipped {name}: {reason.strip()}")
            elif status == "fail":
                failed.append(name)
            else:
                passed += 1
                for reason in SKIP_REASON.findall(output):
                    reasons[f"inside {name}: {reason.strip()}"] += 1
                    print(f"{part}: a case inside {name} skipped: {reason.strip()}")
    counts = f"{part} {passed} passed"
    if reasons:
        told = ", ".join(f"{reason}: {count}" for reason, count in reasons.items())
        counts += f", {sum(reasons.values())} skipped ({told})"
    counts += f", {len(failed)} failed"
    if failed:
        shown = ", ".join(failed[:SHOWN_FAILURES])
        more = f" and {len(failed) - SHOWN_FAILURES} more" if len(failed) > SHOWN_FAILURES else ""
        counts += f" ({shown}{more})"
    if len(labels) > 1:
        counts += f" in {', '.join(labels)}"
    print(counts)


if __name__ == "__main__":
    main(sys.argv[1:])
