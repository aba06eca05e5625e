#!/usr/bin/python3
"""Holds `avstack-bench serve` to what a module that hangs or crashes must not
take from it, as an attacker would try, on loopback only:

- under --watch, a build that hangs once served (it passes check) and one that
  crashes there are refused, each with a line, the server answering all along,
  and the good build saved after them is taken;
- SIGINT ends serve whatever its host thread does: at once when all is well,
  and, when the module hangs on the host thread (while the session starts or
  later, on the clock), once the orderly end has run out of time.

    check_serve_hostage.py BENCH MODULE HANGING CRASHING

Times here are deadlines for "it happened", generous on a loaded machine; the
speed itself is not what is tested.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

DEADLINE_SECONDS = 60


class Serve:
    def __init__(self, arguments):
        self.process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self.changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()

    def await_line(self, pattern, after=0):
        """The index of the first line from `after` on matching `pattern`, or None past the deadline."""
        wanted = re.compile(pattern)
        end = time.monotonic() + DEADLINE_SECONDS
        with self.changed:
            while True:
                for index in range(after, len(self.lines)):
                    if wanted.search(self.lines[index]):
                        return index
                left = end - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    return None
                self.changed.wait(min(left, 0.2))

    def address(self):
        index = self.await_line(r"live panel: http://127\.0\.0\.1:\d+/\?token=")
        if index is None:
            return None
        found = re.search(r"(http://127\.0\.0\.1:\d+/)\?token=([0-9a-f]+)", self.lines[index])
        return found.group(1), found.group(2)

    def interrupt(self):
        """SIGINT; the exit code, or None when it did not end by the deadline."""
        self.process.send_signal(signal.SIGINT)
        try:
            return self.process.wait(DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def told(self):
        with self.changed:
            return "\n".join("  " + line for line in self.lines)


def ask(address, path, body=None):
    """The status of a request of the page's (503 when the bench does not answer)."""
    base, token = address
    request = urllib.request.Request(base + path, headers={"Authorization": "Bearer " + token})
    if body is not None:
        request.data = body.encode()
        request.add_header("Content-Type", "application/json")
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code


failures = []


def expect(what, condition, serve=None):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)
        if serve is not None:
            print("serve printed:\n" + serve.told())


def watch_takes_no_hostage(bench, module, hanging, crashing, directory):
    watched = os.path.join(directory, os.path.basename(module))
    shutil.copyfile(module, watched)
    serve = Serve([bench, "serve", "--watch", "--module", watched, "--port", "0", "--paused"])
    address = serve.address()
    expect("serve --watch prints its address", address is not None, serve)
    if address is None:
        serve.interrupt()
        return
    seen = serve.await_line(r"^live panel: watching ") or 0
    refusals = [
        ("a build that hangs once served", hanging,
         r"refused .*: the session's replay on it did not end within \d+ ms; the old module runs on$"),
        ("a build that crashes once served", crashing,
         r"refused .*: it crashed while the session was replayed on it: .*; the old module runs on$"),
    ]
    for name, build, told in refusals:
        shutil.copyfile(build, watched)
        index = serve.await_line(told, seen)
        expect(name + " is refused with a line", index is not None, serve)
        seen = index + 1 if index is not None else len(serve.lines)
        expect("the server answers after " + name, ask(address, "api/clock", '{"step": 1}') == 200, serve)
    shutil.copyfile(module, watched)
    expect("the good build saved after them is taken",
           serve.await_line(r"^live panel: reloaded .* \(\d+ ms\)$", seen) is not None, serve)
    expect("SIGINT ends serve --watch with exit code 0", serve.interrupt() == 0, serve)


def sigint_ends_a_held_host_thread(bench, hanging, directory):
    cases = [
        # name, start file, whether the address is printed first
        ("while the session starts", "place RadioDME\ntick 20\n", False),
        ("on the clock", "place RadioDME\ntick 2\n", True),
    ]
    for name, start, listens in cases:
        start_file = os.path.join(directory, "start.scn")
        with open(start_file, "w") as out:
            out.write(start)
        serve = Serve([bench, "serve", "--module", hanging, "--port", "0", start_file])
        if listens:
            address = serve.address()
            expect("serve prints its address (" + name + ")", address is not None, serve)
            # Held: the clock runs the DME to its tenth tick, and a click waits for an answer in vain.
            held = False
            end = time.monotonic() + DEADLINE_SECONDS
            while address is not None and not held and time.monotonic() < end:
                held = ask(address, "api/click", '{"gauge": "RadioDME", "x": 1, "y": 1}') == 503
            expect("the hanging module holds the host thread (" + name + ")", held, serve)
        else:
            time.sleep(1)
        code = serve.interrupt()
        expect("SIGINT ends serve with the module hanging %s (exit code %s)" % (name, code), code == 1, serve)
        expect("it says it ended without unloading the module (" + name + ")",
               serve.await_line(r"did not stop within \d+ ms of SIGINT .*; ending without unloading it$")
               is not None, serve)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    bench, module, hanging, crashing = sys.argv[1:]
    with tempfile.TemporaryDirectory(prefix="avstack-hostage-") as directory:
        watch_takes_no_hostage(bench, module, hanging, crashing, directory)
        sigint_ends_a_held_host_thread(bench, hanging, directory)
    if failures:
        sys.exit("%d checks failed" % len(failures))
    print("no module takes serve hostage")


if __name__ == "__main__":
    main()
