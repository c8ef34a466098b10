#!/usr/bin/env python3
"""Crowds a running ostra-server on 127.0.0.1 and times a valid job behind the crowd: first 1 000
connections that send nothing, then 60 that send a request one byte a second. The job must be answered
"ready" within 1 s behind the first crowd and within 5 s behind the second.

usage: crowd_client.py SERVER_PORT
Exits 0 when both jobs were answered in time, 1 with the failures listed otherwise.
"""
import json
import resource
import socket
import sys
import threading
import time

PORT = int(sys.argv[1])
IDLE = 1000
TRICKLING = 60
# A guard against a hang, far beyond any expected wait; not a measure of speed.
GUARD = 90
JOB = json.dumps({"id": 1, "functions": {"f0": {"drawDeviceFont": ["CROWD", 10, 20, "3", 1, 1, 0, "TRUE", "false", 1]},
                                          "f1": {"printBuffer": []}}}).encode()
failures = []

# Each connection is a descriptor of this process too.
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if soft < IDLE + 100:
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, IDLE + 200), hard))


def timed_job():
    """Seconds from connecting to the immediate answer, with the answer's Result."""
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", PORT), timeout=GUARD) as s:
        s.sendall(b"POST /OstraServer/Printer1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                  b"Content-Length: %d\r\n\r\n%s"
                  % (len(JOB), JOB))
        answer = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except OSError:
            pass
    elapsed = time.monotonic() - start
    body = answer.partition(b"\r\n\r\n")[2].decode("utf-8", "replace").strip()
    try:
        return elapsed, json.loads(body).get("Result")
    except ValueError:
        return elapsed, f"no JSON answer: {answer[:80]!r}"


def check(crowd, limit):
    elapsed, result = timed_job()
    print(f"behind {crowd}: {result} after {elapsed:.2f} s", flush=True)
    if result != "ready" or elapsed > limit:
        failures.append(f"behind {crowd}: {result} after {elapsed:.2f} s (goal: ready within {limit} s)")


# Connections that send nothing. They are all made (the system completes them even while the server
# is full) before the job comes.
idle = [socket.create_connection(("127.0.0.1", PORT), timeout=GUARD) for _ in range(IDLE)]
check(f"{IDLE} idle connections", 1.0)
for s in idle:
    s.close()

# Connections that send a request one byte a second and never finish it.
stop = threading.Event()
trickling = [socket.create_connection(("127.0.0.1", PORT), timeout=GUARD) for _ in range(TRICKLING)]


def trickle():
    text = b"POST /OstraServer/Printer1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"a" * 1000
    for byte in text:
        for s in trickling:
            try:
                s.send(bytes([byte]))
            except OSError:
                pass  # the server closed it: that is its right
        if stop.wait(1.0):
            return


sender = threading.Thread(target=trickle)
sender.start()
time.sleep(2)  # a few bytes of each are in when the job comes
check(f"{TRICKLING} trickling connections", 5.0)
stop.set()
sender.join()
for s in trickling:
    s.close()

print("FAILURES:\n  " + "\n  ".join(failures) if failures else "PASS", flush=True)
sys.exit(1 if failures else 0)
