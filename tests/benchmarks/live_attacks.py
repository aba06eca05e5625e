#!/usr/bin/env python3
"""The live panel under attack, measured: memory through hostile bodies and
heads, and a normal client's answers while slow clients hold connections.
Loopback only (127.0.0.1 for the panel and the normal client, 127.0.0.2 for
the attackers), bounded in count and time. Run by hand:

    tests/benchmarks/live_attacks.py build/native/avstack-bench build/native/avstack.so

It prints the serving process's peak memory (VmHWM) at the start and after
each attack, and for 64 and 1000 slow clients the state request's latency
(p50, p95, max) and the clock's ticks per second.
"""
import os
import re
import resource
import socket
import statistics
import subprocess
import sys
import threading
import time

ATTACKER = "127.0.0.2"
TOKEN = [""]  # the normal client's, from the printed address; the attackers have none


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM")


def connect(port, source=None, timeout=10):
    client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if source:
        client.bind((source, 0))
    client.settimeout(timeout)
    client.connect(("127.0.0.1", port))
    return client


def exchange(port, data, source=ATTACKER, half_close=True):
    """Sends the bytes (as far as the server takes them), reads until it closes."""
    try:
        client = connect(port, source)
    except OSError:
        return b""
    received = b""
    try:
        try:
            client.sendall(data)
            if half_close:
                client.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        while len(received) < (200 << 20):
            chunk = client.recv(1 << 20)
            if not chunk:
                break
            received += chunk
    except OSError:
        pass
    finally:
        client.close()
    return received


def stream(port, head, piece, total, source=ATTACKER):
    """A body of `total` bytes sent in pieces after `head`, until the server stops taking it."""
    try:
        client = connect(port, source)
        client.sendall(head)
        sent = 0
        while sent < total:
            client.sendall(piece)
            sent += len(piece)
    except OSError:
        pass
    finally:
        try:
            client.close()
        except UnboundLocalError:
            pass


def at_once(count, work):
    threads = [threading.Thread(target=work) for _ in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def memory_attacks(port, host):
    post = f"POST /api/click HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\n"
    chunk = b"100000\r\n" + b"x" * 0x100000 + b"\r\n"
    ranges = "bytes=0-" + ",0-" * 2599
    many_fields = "".join(f"X-{i}: 1\r\n" for i in range(20000))
    return [
        ("809-byte brotli body (1 GiB inflated), 3 at once",
         lambda: at_once(3, lambda: exchange(port, (post + "Content-Encoding: br\r\nContent-Length: 809\r\n\r\n")
                                             .encode() + os.urandom(809)))),
        ("8 chunked 200 MB bodies at once",
         lambda: at_once(8, lambda: stream(port, (post + "Transfer-Encoding: chunked\r\n\r\n").encode(), chunk,
                                           200 << 20))),
        ("8 POSTs without a length, 50 MB each, then a half-close",
         lambda: at_once(8, lambda: stream(port, (post + "\r\n").encode(), b"x" * (1 << 20), 50 << 20))),
        ("8 bodies declared as 200 MB and sent",
         lambda: at_once(8, lambda: stream(port, (post + "Content-Length: 209715200\r\n\r\n").encode(),
                                           b"x" * (1 << 20), 200 << 20))),
        ("16 ranges of 2600 parts at once",
         lambda: at_once(16, lambda: exchange(port, f"GET / HTTP/1.1\r\nHost: {host}\r\nRange: {ranges}\r\n\r\n"
                                              .encode()))),
        ("8 heads of 20,000 fields",
         lambda: at_once(8, lambda: exchange(port, f"GET /api/state HTTP/1.1\r\nHost: {host}\r\n{many_fields}\r\n"
                                             .encode()))),
        ("200 MB of header fields",
         lambda: stream(port, f"GET /api/state HTTP/1.1\r\nHost: {host}\r\n".encode(), b"X-A: b\r\n" * 100000,
                        200 << 20)),
    ]


class SlowClients:
    """Clients that each send one byte of a request head a second."""

    def __init__(self, port, count):
        self.sockets = []
        for _ in range(count):
            try:
                client = connect(port, ATTACKER, timeout=2)
                client.setblocking(False)
                self.sockets.append(client)
            except OSError:
                pass
        self.text = b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"a" * 1000
        self.running = True
        self.thread = threading.Thread(target=self.trickle)
        self.thread.start()

    def trickle(self):
        offset = 0
        while self.running:
            for client in self.sockets:
                try:
                    client.send(self.text[offset:offset + 1])
                except OSError:
                    pass
            offset = (offset + 1) % len(self.text)
            time.sleep(1)

    def close(self):
        self.running = False
        self.thread.join()
        for client in self.sockets:
            client.close()


def state(port, host):
    started = time.perf_counter()
    answer = exchange(port, f"GET /api/state HTTP/1.1\r\nHost: {host}\r\nAuthorization: Bearer {TOKEN[0]}\r\n"
                      "Connection: close\r\n\r\n".encode(), source="127.0.0.1")
    elapsed = (time.perf_counter() - started) * 1000
    status = int(answer[9:12]) if answer.startswith(b"HTTP/1.1 ") else 0
    body = answer.split(b"\r\n\r\n", 1)[-1]
    tick = re.search(rb'"tick":(\d+)', body)
    return status, elapsed, int(tick.group(1)) if tick else None


def slow_clients(port, host, count, seconds=8):
    slow = SlowClients(port, count)
    time.sleep(1)
    latencies, statuses = [], set()
    _, _, first_tick = state(port, host)
    started = time.perf_counter()
    while time.perf_counter() - started < seconds:
        status, elapsed, _ = state(port, host)
        statuses.add(status)
        latencies.append(elapsed)
        time.sleep(0.1)
    _, _, last_tick = state(port, host)
    ticks_per_second = (last_tick - first_tick) / (time.perf_counter() - started)
    slow.close()
    latencies.sort()
    p95 = latencies[int(len(latencies) * 0.95) - 1]
    return (f"{count} slow clients ({len(slow.sockets)} connected): state p50 {statistics.median(latencies):.1f} ms, "
            f"p95 {p95:.1f} ms, max {latencies[-1]:.1f} ms over {len(latencies)} requests, statuses {sorted(statuses)}, "
            f"{ticks_per_second:.1f} ticks/s")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bench, module = sys.argv[1:]
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))
    server = subprocess.Popen([bench, "serve", "--module", module, "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        found = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", line)
        if not found:
            sys.exit(f"serve printed: {line}")
        port = int(found.group(1))
        TOKEN[0] = found.group(2)
        host = f"127.0.0.1:{port}"
        time.sleep(1)
        start = peak_kib(server.pid)
        print(f"peak memory at the start: {start / 1024:.1f} MiB")
        for name, attack in memory_attacks(port, host):
            began = time.perf_counter()
            attack()
            peak = peak_kib(server.pid)
            print(f"after {name}: peak {peak / 1024:.1f} MiB (+{(peak - start) / 1024:.1f} MiB), "
                  f"{time.perf_counter() - began:.1f} s")
        for count in (0, 64, 1000):
            print(slow_clients(port, host, count))
    finally:
        server.send_signal(2)
        server.wait(timeout=20)


if __name__ == "__main__":
    main()
