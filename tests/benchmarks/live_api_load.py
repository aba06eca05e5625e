#!/usr/bin/env python3
"""The live panel's host side driven through its API as pages drive it, for
timing `serve` as a whole process (its own CPU and the client's together)
before and after a change to it. Loopback only, bounded in count:

    /usr/bin/time -v tests/benchmarks/live_api_load.py BENCH MODULE click
    /usr/bin/time -v tests/benchmarks/live_api_load.py BENCH MODULE flight

click: 3000 posted clicks on the ADF's tens, each answered with its changed
pictures in base64, at scale 1 and 2 in turn. flight: the built-in flight
three times, 500 clock steps of 2 ticks each, after each step every picture
whose version moved fetched at scale 2, as a page that did not click does.
The clock is paused throughout, so that only these requests run the bench.
On Linux it prints the CPU seconds serve itself took (user and system).
"""
import json
import os
import re
import subprocess
import sys
import threading
import urllib.request


def main():
    bench, module, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    server = subprocess.Popen([bench, "serve", "--module", module, "--port", "0", "--bind", "127.0.0.1", "--paused"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    found = threading.Event()

    def read():
        for line in server.stdout:
            lines.append(line)
            if "token file" in line:  # printed after the addresses
                found.set()
        found.set()

    threading.Thread(target=read, daemon=True).start()
    found.wait(60)
    address = next(re.search(r"(http://127\.0\.0\.1:\d+/)\?token=([0-9a-f]+)", line)
                   for line in lines if "token=" in line)
    base, token = address.group(1), address.group(2)

    def ask(path, body=None):
        request = urllib.request.Request(base + path.lstrip("/"), headers={"Authorization": "Bearer " + token})
        if body is not None:
            request.data = json.dumps(body).encode()
            request.add_header("Content-Type", "application/json")
        with urllib.request.urlopen(request, timeout=60) as answer:
            return answer.read()

    versions = {}

    def fetch_changed(scale):
        nonlocal versions
        state = json.loads(ask("/api/state"))
        for name, version in state["versions"].items():
            if versions.get(name) != version:
                ask("/api/pictures/%s.png?scale=%d&v=%d" % (name, scale, version))
        versions = state["versions"]

    try:
        if mode == "click":
            for i in range(3000):
                ask("/api/click", {"gauge": "RadioAdf", "x": 172, "y": 20, "pictures": True, "scale": 1 + i % 2})
        else:
            for _ in range(3):
                ask("/api/flight", {"running": True, "restart": True})
                for _ in range(500):
                    ask("/api/clock", {"step": 2})
                    fetch_changed(2)
    finally:
        print_serve_cpu(server.pid)
        server.send_signal(2)
        server.wait(30)


def print_serve_cpu(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return  # not Linux
    ticks = os.sysconf("SC_CLK_TCK")
    print("serve's CPU: %.2f s user, %.2f s system" % (int(fields[11]) / ticks, int(fields[12]) / ticks))


if __name__ == "__main__":
    main()
