#!/usr/bin/env python3
"""Kept connections of a running ostra-server on 127.0.0.1 whose tessaro.ini says KeepAliveSeconds=3 and
MaxConnections=100: a connection carries three requests, stays open between them and is closed once idle
for a while; then 600 clients, each keeping its connection after one answer, are all answered in turn
(the kept connections give way to each newcomer), and a job behind them is answered within 1 s.

usage: keepalive_client.py SERVER_PORT
Exits 0 when all that held, 1 with the failures listed otherwise.
"""
import http.client
import json
import socket
import sys
import time

PORT = int(sys.argv[1])
KEPT = 600
# A guard against a hang, far beyond any expected wait; not a measure of speed.
GUARD = 60
failures = []


def read_answer(sock, unread=b""):
    """One answer by its Content-Length, and the bytes after it; None when the connection closes first."""
    while b"\r\n\r\n" not in unread:
        chunk = sock.recv(65536)
        if not chunk:
            return None, unread
        unread += chunk
    head, _, rest = unread.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            return None, rest
        rest += chunk
    return head + b"\r\n\r\n" + rest[:length], rest[length:]


# Three requests on one connection, then silence: the server closes it.
with socket.create_connection(("127.0.0.1", PORT), timeout=GUARD) as s:
    for path in ("device", "Tessaro/info", "device"):
        s.sendall(b"GET /OstraServer/%s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % path.encode())
        answer, unread = read_answer(s)
        if answer is None or not answer.startswith(b"HTTP/1.1 200 OK"):
            failures.append(f"request for {path} on the kept connection: {answer!r}")
            break
    start = time.monotonic()
    try:
        closed = s.recv(1) == b""
    except OSError:
        closed = True
    print(f"idle kept connection closed after {time.monotonic() - start:.1f} s", flush=True)
    if not closed:
        failures.append("the idle kept connection was not closed")

# More kept clients than the server holds: each is answered, as a kept one gives way to it.
clients = []
for i in range(KEPT):
    client = http.client.HTTPConnection("127.0.0.1", PORT, timeout=GUARD)
    try:
        client.request("GET", "/OstraServer/Tessaro/info")
        response = client.getresponse()
        response.read()
        if response.status != 200 or response.getheader("Connection") == "close":
            failures.append(f"kept client {i}: {response.status} {response.getheader('Connection')}")
            break
    except OSError as error:
        failures.append(f"kept client {i}: {error}")
        break
    clients.append(client)
start = time.monotonic()
job = json.dumps({"id": 9, "functions": {"f0": {"printBuffer": []}}})
client = http.client.HTTPConnection("127.0.0.1", PORT, timeout=GUARD)
client.request("POST", "/OstraServer/Printer1", body=job)
result = json.loads(client.getresponse().read()).get("Result")
elapsed = time.monotonic() - start
print(f"behind {len(clients)} kept connections: {result} after {elapsed:.2f} s", flush=True)
if result != "ready" or elapsed > 1.0:
    failures.append(f"behind {len(clients)} kept connections: {result} after {elapsed:.2f} s (goal: ready within 1 s)")
for client in clients:
    client.close()

print("FAILURES:\n  " + "\n  ".join(failures) if failures else "PASS", flush=True)
sys.exit(1 if failures else 0)
