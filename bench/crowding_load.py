#!/usr/bin/env python3
"""Load of crowding-bench.sh against a running ostra-server on 127.0.0.1, one scenario per call; prints
"name value" lines. Loopback only.

usage: crowding_load.py PORT SERVER_PID large MEGABYTES
       crowding_load.py PORT SERVER_PID repeat MEGABYTES TIMES [draw|print|preview]
       crowding_load.py PORT SERVER_PID concurrent CLIENTS
       crowding_load.py PORT SERVER_PID silent CONNECTIONS
       crowding_load.py PORT SERVER_PID trickle CLIENTS INTERVAL_SECONDS
"""
import json
import socket
import sys
import threading
import time

PORT = int(sys.argv[1])
PID = int(sys.argv[2])
GUARD = 120
SMALL = b'{"id":2,"functions":{"func0":{"printBuffer":[]}}}'


def request(path, body):
    return (b"POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: %d\r\n\r\n%s"
            % (path.encode(), len(body), body))


def read_to_close(sock):
    sock.settimeout(GUARD)
    answer = b""
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            answer += chunk
    except OSError:
        pass
    return answer


def post(path, body):
    """The answer's body and the seconds it took."""
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", PORT), timeout=GUARD) as sock:
        sock.sendall(request(path, body))
        answer = read_to_close(sock)
    return answer.partition(b"\r\n\r\n")[2].strip(), time.monotonic() - start


def rss_kb():
    with open("/proc/%d/status" % PID) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def result(body):
    try:
        return json.loads(body)
    except ValueError:
        return {}


def large(megabytes):
    text = b"A" * (megabytes << 20)
    body = b'{"id":1,"functions":{"func0":{"drawDeviceFont":["' + text + b'",10,20,"3",1,1,0,"TRUE","false",1]}}}'
    del text
    print("rss_before_kb", rss_kb())
    sock = socket.create_connection(("127.0.0.1", PORT), timeout=GUARD)
    sent = time.monotonic()
    sock.sendall(request("/OstraServer/Printer1", body))
    uploaded = time.monotonic()
    del body
    # Another client's job while the large one is being built.
    small, small_seconds = post("/OstraServer/Printer1", SMALL)
    print("upload_s %.3f" % (uploaded - sent))
    print("small_job_answer_ms %.1f (%s)" % (small_seconds * 1000, result(small).get("Result")))
    answer = result(read_to_close(sock).partition(b"\r\n\r\n")[2].strip())
    print("large_job_answer_after_upload_ms %.1f (%s)" % ((time.monotonic() - uploaded) * 1000, answer.get("Result")))
    sock.close()
    final, _ = post("/OstraServer/Printer1/checkStatus",
                    json.dumps({"RequestID": 1, "ResponseID": answer.get("ResponseID", ""), "Timeout": 110}).encode())
    print("large_job_final", result(final).get("Result"))
    print("rss_peak_kb", open("/proc/%d/status" % PID).read().split("VmHWM:")[1].split()[0])
    time.sleep(3)
    print("rss_after_kb", rss_kb())


def repeat(megabytes, times, kind):
    """Large jobs one after another, each until its final answer (kind "draw": drawn only, as "large"
    sends; "print": printed; "preview": drawn as a preview): the resident memory before, after each and
    once the server has had its while to give memory back."""
    text = b"A" * (megabytes << 20)
    body = b'{"id":1,"functions":{"func0":{"drawDeviceFont":["' + text + b'",10,20,"3",1,1,0,"TRUE","false",1]}' + \
        (b'}}' if kind == "draw" else b',"func1":{"printBuffer":[]}}}')
    del text
    print("rss_before_kb", rss_kb())
    for n in range(times):
        if kind == "preview":
            picture, _ = post("/OstraServer/Printer1/preview", body)
            outcome = "picture" if picture.startswith(b"\x89PNG") else picture[:80].decode(errors="replace")
        else:
            answer, _ = post("/OstraServer/Printer1", body)
            final, _ = post("/OstraServer/Printer1/checkStatus",
                            json.dumps({"RequestID": 1, "ResponseID": result(answer).get("ResponseID", ""),
                                        "Timeout": 110}).encode())
            outcome = result(final).get("Result")
        print("%s_%d %s rss_kb %d" % (kind, n + 1, outcome, rss_kb()))
    print("rss_peak_kb", open("/proc/%d/status" % PID).read().split("VmHWM:")[1].split()[0])
    time.sleep(4)
    print("rss_after_kb", rss_kb())


def concurrent(count):
    clients = []
    for _ in range(count):
        sock = socket.create_connection(("127.0.0.1", PORT), timeout=GUARD)
        sock.sendall(request("/OstraServer/Printer1", SMALL))
        clients.append(sock)
    answered = sum(1 for sock in clients if result(read_to_close(sock).partition(b"\r\n\r\n")[2].strip()).get("Result") == "ready")
    for sock in clients:
        sock.close()
    print("concurrent_answered %d of %d" % (answered, count))


def silent(count):
    held = [socket.create_connection(("127.0.0.1", PORT), timeout=GUARD) for _ in range(count)]
    # Held past the server's 5 s limit of silence, as a client that has locked everyone out would.
    time.sleep(6)
    body, seconds = post("/OstraServer/Printer1", SMALL)
    print("after_%d_silent_answer_s %.3f (%s)" % (count, seconds, result(body).get("Result")))
    for sock in held:
        sock.close()


def trickle(count, interval):
    clients = []
    for _ in range(count):
        sock = socket.create_connection(("127.0.0.1", PORT), timeout=GUARD)
        sock.sendall(b"POST /OstraServer/Printer1 HTTP/1.1\r\nX-Slow: ")
        clients.append(sock)
    stop = threading.Event()

    def drip():
        while not stop.wait(interval):
            for sock in clients:
                try:
                    sock.send(b"a")
                except OSError:
                    pass

    dripper = threading.Thread(target=drip)
    dripper.start()
    time.sleep(1)
    body, seconds = post("/OstraServer/Printer1", SMALL)
    stop.set()
    dripper.join()
    print("after_%d_trickling_answer_s %.3f (%s)" % (count, seconds, result(body).get("Result")))
    for sock in clients:
        sock.close()


scenario = sys.argv[3]
if scenario == "large":
    large(int(sys.argv[4]))
elif scenario == "repeat":
    repeat(int(sys.argv[4]), int(sys.argv[5]), sys.argv[6] if len(sys.argv) > 6 else "draw")
elif scenario == "concurrent":
    concurrent(int(sys.argv[4]))
elif scenario == "silent":
    silent(int(sys.argv[4]))
elif scenario == "trickle":
    trickle(int(sys.argv[4]), float(sys.argv[5]))
