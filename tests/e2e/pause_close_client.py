#!/usr/bin/env python3
"""Posts 400 jobs from 8 clients to one printer of a running ostra-server while its printer, the label
printer emulator, stops reading as soon as the first label has arrived, drops its connections two seconds later
and then reads again. Every job answered "success" must be in the emulator's record; jobs the printer
never got must be answered otherwise.

usage: pause_close_client.py SERVER_PORT PRINTER_RECORD EMULATOR_COMMANDS
EMULATOR_COMMANDS is the fifo the emulator reads its commands from. Prints the counts of the answers;
exits 0 when no "success" is missing from the record, 1 otherwise.
"""
import http.client
import json
import os
import sys
import threading
import time

PORT = int(sys.argv[1])
RECORD = sys.argv[2]
COMMANDS = sys.argv[3]
CLIENTS = 8
JOBS_PER_CLIENT = 50
# A guard against a hang, far beyond any expected wait; not a measure of speed.
GUARD = 300


def post(path, body):
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=GUARD)
    try:
        connection.request("POST", path, body=json.dumps(body), headers={"Content-Type": "text/plain"})
        return json.loads(connection.getresponse().read())
    finally:
        connection.close()


def label_text(number):
    return f"Job-{number:04d}"


first_post = threading.Event()
answers = {}
answers_lock = threading.Lock()


def client(index):
    for k in range(JOBS_PER_CLIENT):
        number = index * JOBS_PER_CLIENT + k
        job = {"id": number, "functions": {
            "func0": {"drawDeviceFont": [label_text(number), 10, 20, "3", 1, 1, 0, "TRUE", "false", 1]},
            "func1": {"printBuffer": []}}}
        answer = post("/OstraServer/Printer1", job)
        first_post.set()
        with answers_lock:
            answers[number] = answer


def first_label_printed():
    deadline = time.monotonic() + GUARD
    while time.monotonic() < deadline:
        if os.path.exists(RECORD):
            with open(RECORD, "rb") as record:
                if b"Job-" in record.read():
                    return
        time.sleep(0.01)


def printer_faults():
    # Once the printer is connected and printing, so that the jobs after this one find it silent.
    first_post.wait(GUARD)
    first_label_printed()
    with open(COMMANDS, "w") as commands:
        commands.write("pause\n")
        commands.flush()
        time.sleep(2)
        commands.write("close\n")
        commands.write("resume\n")
        commands.flush()


def final_result(number):
    answer = answers[number]
    if answer.get("Result") != "ready":
        return answer.get("Result")
    inquiry = {"RequestID": number, "ResponseID": answer["ResponseID"], "Timeout": GUARD}
    return post("/OstraServer/Printer1/checkStatus", inquiry).get("Result")


def stable_record():
    """The record once nothing has been added to it for two seconds."""
    size, since = -1, time.monotonic()
    while time.monotonic() - since < 2:
        now = os.path.getsize(RECORD) if os.path.exists(RECORD) else 0
        if now != size:
            size, since = now, time.monotonic()
        time.sleep(0.1)
    with open(RECORD, "rb") as record:
        return record.read().decode("latin-1")


faults = threading.Thread(target=printer_faults)
faults.start()
clients = [threading.Thread(target=client, args=(i,)) for i in range(CLIENTS)]
for thread in clients:
    thread.start()
for thread in clients:
    thread.join()
faults.join()

results = {number: final_result(number) for number in sorted(answers)}
record = stable_record()
counts = {}
for result in results.values():
    counts[result] = counts.get(result, 0) + 1
lost = [n for n, result in results.items() if result == "success" and f"'{label_text(n)}'" not in record]
printed_not_success = [n for n, result in results.items()
                       if result != "success" and f"'{label_text(n)}'" in record]
print(f"jobs {len(results)}: " + ", ".join(f"{k} {v}" for k, v in sorted(counts.items())) +
      f"; success missing from the record {len(lost)}; printed but not success {len(printed_not_success)}",
      flush=True)
if len(results) != CLIENTS * JOBS_PER_CLIENT:
    print("FAIL: not every job was answered", flush=True)
    sys.exit(1)
if lost:
    print("FAIL: answered success but never printed: " + " ".join(label_text(n) for n in lost[:20]), flush=True)
    sys.exit(1)
