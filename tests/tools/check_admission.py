#!/usr/bin/python3
"""Runs `avstack-bench serve --port 0` (under Wine for the Windows bench) with
its own limits and crowds it as one local process could: 4 x 128 idle
connections from 127.0.0.2 to .5, 128 idle ones from 127.0.0.1, and 48 feeds
and 48 hands sockets opened without a token, all held open. The token's
holder must then get 20 of 20 state requests answered and a feed of its own.
It prints how long each answer took. Loopback only, 757 sockets at most, each
wait bounded; the checker needs fewer than 1024 descriptors.

    check_admission.py [--runner wine] BENCH MODULE
"""
import argparse
import re
import socket
import statistics
import subprocess
import sys
import threading
import time

STARTUP_SECONDS = 120  # Wine's first start in a fresh prefix is slow
ANSWER_SECONDS = 30    # generous: the figure is measured and printed, not held to
ALIASES = ["127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"]


def start(arguments):
    command = ([arguments.runner] if arguments.runner else []) + [
        arguments.bench, "serve", "--module", arguments.module, "--port", "0", "--bind", "127.0.0.1"]
    server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines, found = [], threading.Event()

    def read():
        for line in server.stdout:
            lines.append(line.rstrip("\r\n"))
            if re.search(r"live panel: http://127\.0\.0\.1:\d+/\?token=[0-9a-f]+", line):
                found.set()
        found.set()

    threading.Thread(target=read, daemon=True).start()
    if not found.wait(STARTUP_SECONDS) or not any("live panel: http" in line for line in lines):
        server.kill()
        sys.exit("serve printed no address within %d s; it printed:\n%s" % (STARTUP_SECONDS, "\n".join(lines)))
    address = next(re.search(r"live panel: http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", line)
                   for line in lines if "live panel: http" in line)
    return server, int(address.group(1)), address.group(2)


def connect(port, source, first_bytes=b""):
    client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    client.bind((source, 0))
    client.settimeout(ANSWER_SECONDS)
    client.connect(("127.0.0.1", port))
    if first_bytes:
        client.sendall(first_bytes)
    return client


def head_of(client, enough=b"\r\n\r\n"):
    """What the server sent until `enough` came, it closed, or the wait ran out."""
    received = b""
    try:
        while enough not in received:
            chunk = client.recv(65536)
            if not chunk:
                break
            received += chunk
    except OSError:
        pass
    return received


def ended(client):
    client.setblocking(False)
    try:
        while True:
            if not client.recv(65536):
                return True
    except BlockingIOError:
        return False
    except OSError:
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", default="")
    parser.add_argument("bench")
    parser.add_argument("module")
    arguments = parser.parse_args()
    server, port, token = start(arguments)
    host = "Host: 127.0.0.1:%d\r\n" % port
    bearer = "Authorization: Bearer %s\r\n" % token
    crowd = []
    try:
        began = time.monotonic()
        for source in ALIASES:
            crowd += [connect(port, source) for _ in range(128)]
        crowd += [connect(port, "127.0.0.1") for _ in range(128)]
        feed = ("GET /api/events HTTP/1.1\r\n" + host + "\r\n").encode()
        hands = ("GET /api/hands HTTP/1.1\r\n" + host + "Origin: http://127.0.0.1:%d\r\n" % port +
                 "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n").encode()
        streams = [connect(port, ALIASES[i % 4], feed) for i in range(48)]
        streams += [connect(port, ALIASES[i % 4], hands) for i in range(48)]
        for stream in streams:
            head_of(stream)
        crowd += streams
        print("the crowd: %d sockets open in %.2f s" % (len(crowd), time.monotonic() - began))

        seconds, answered = [], 0
        for _ in range(20):
            asked = time.monotonic()
            try:
                holder = connect(port, "127.0.0.1",
                                 ("GET /api/state HTTP/1.1\r\n" + host + bearer + "Connection: close\r\n\r\n").encode())
                answer = head_of(holder, b"\r\n\r\n")
                holder.close()
            except OSError as error:
                answer = str(error).encode()
            seconds.append(time.monotonic() - asked)
            answered += 1 if answer.startswith(b"HTTP/1.1 200") else 0
        feed_holder = connect(port, "127.0.0.1", ("GET /api/events HTTP/1.1\r\n" + host + bearer + "\r\n").encode())
        opened = head_of(feed_holder, b"\ndata: ")
        print("the holder's state requests: %d of 20 answered, each in %.1f ms at the median, %.1f ms at most" %
              (answered, statistics.median(seconds) * 1000, max(seconds) * 1000))
        print("the holder's feed: %s" % ("open" if opened.startswith(b"HTTP/1.1 200") and b"\ndata: " in opened
                                          else "not open: %r" % opened[:200]))
        time.sleep(0.5)
        print("the crowd: %d of %d sockets let go by the server" % (sum(ended(client) for client in crowd), len(crowd)))
        if answered != 20 or not (opened.startswith(b"HTTP/1.1 200") and b"\ndata: " in opened):
            sys.exit("the token's holder was not let in")
        print("the holder gets in past the crowd")
    finally:
        for client in crowd:
            client.close()
        server.kill()
        server.wait()


if __name__ == "__main__":
    main()
