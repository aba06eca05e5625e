#!/usr/bin/python3
"""Runs `avstack-bench serve --port 0` (under Wine for the Windows bench) and
holds it to what a browser needs: it prints its address, answers the page, the
layout, the state feed and every gauge's PNG, and takes a control (a clock
step) and a click. Only loopback is asked, a bounded number of times.

    check_serve.py [--runner wine] BENCH MODULE
"""
import argparse
import json
import re
import subprocess
import sys
import threading
import urllib.error
import urllib.request

STARTUP_SECONDS = 120  # Wine's first start in a fresh prefix is slow
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", default="")
    parser.add_argument("bench")
    parser.add_argument("module")
    arguments = parser.parse_args()
    command = ([arguments.runner] if arguments.runner else []) + [
        arguments.bench, "serve", "--module", arguments.module, "--port", "0", "--bind", "127.0.0.1"]
    server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    found = threading.Event()

    def read():
        for line in server.stdout:
            lines.append(line.rstrip("\r\n"))
            if "token file" in line:  # printed after the addresses, written or not
                found.set()
        found.set()

    threading.Thread(target=read, daemon=True).start()
    try:
        if not found.wait(STARTUP_SECONDS) or not any("token=" in line for line in lines):
            sys.exit("serve printed no address within %d s; it printed:\n%s" % (STARTUP_SECONDS, "\n".join(lines)))
        address = next(re.search(r"(http://127\.0\.0\.1:\d+/)\?token=([0-9a-f]+)", line)
                       for line in lines if "token=" in line)
        base, token = address.group(1), address.group(2)

        def ask(path, body=None):
            request = urllib.request.Request(base + path.lstrip("/"), headers={"Authorization": "Bearer " + token})
            if body is not None:
                request.data = json.dumps(body).encode()
                request.add_header("Content-Type", "application/json")
            with urllib.request.urlopen(request, timeout=60) as answer:
                return answer.status, answer.headers.get("Content-Type", ""), answer.read()

        failures = []

        def expect(what, condition):
            print(("ok   " if condition else "FAIL ") + what)
            if not condition:
                failures.append(what)

        def refused(path, headers, body=None):
            request = urllib.request.Request(base + path.lstrip("/"), headers=headers)
            if body is not None:
                request.data = json.dumps(body).encode()
                request.add_header("Content-Type", "application/json")
            try:
                with urllib.request.urlopen(request, timeout=60) as answer:
                    return answer.status
            except urllib.error.HTTPError as error:
                return error.code

        # Loopback is no token: any account's process reaches it.
        status = refused("/api/clock", {}, {"running": False})
        expect("a POST without the token: %d" % status, status == 401)
        status = refused("/api/state", {"Authorization": "Bearer " + "0" * 32})
        expect("a wrong token: %d" % status, status == 401)
        token_file = next((line.split(": ", 2)[2] for line in lines if "token file" in line), None)
        if not arguments.runner:  # the Windows bench's file is under Wine's own LOCALAPPDATA
            try:
                with open(token_file) as file:
                    held = file.read().strip()
            except (OSError, TypeError) as error:
                held = "unreadable: %s" % error
            expect("the token file %s holds the control token" % token_file, held == token)
        status, kind, page = ask("/")
        expect("the page: %d %s" % (status, kind), status == 200 and kind.startswith("text/html") and b"<html" in page.lower())
        status, kind, layout = ask("/api/layout")
        gauges = [gauge["name"] for gauge in json.loads(layout)["gauges"]]
        expect("the layout names %d gauges" % len(gauges), status == 200 and len(gauges) >= 8)
        status, kind, state = ask("/api/state")
        expect("the state feed", status == 200 and "versions" in json.loads(state))
        for gauge in gauges:
            status, kind, picture = ask("/api/pictures/%s.png" % gauge)
            expect("%s.png: %d %s, %d bytes" % (gauge, status, kind, len(picture)),
                   status == 200 and kind == "image/png" and picture.startswith(PNG_SIGNATURE))
        status, kind, clock = ask("/api/clock", {"step": 1})
        expect("a clock step: %d" % status, status == 200)
        status, kind, click = ask("/api/click", {"gauge": gauges[0], "x": 10, "y": 10})
        expect("a click: %d" % status, status == 200)
        if failures:
            sys.exit("%d checks failed" % len(failures))
        print("serve answers the page, the feed, every picture and the controls")
    finally:
        server.kill()
        server.wait()


if __name__ == "__main__":
    main()
