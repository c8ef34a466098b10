#!/usr/bin/env python3
"""Load of latency-bench.sh: the README's job, posted and then inquired, against a running ostra-server
on 127.0.0.1; prints "name value" lines (milliseconds). Loopback only.

usage: latency_load.py PORT PRINTER sequential JOBS        one job after another
       latency_load.py PORT PRINTER idle JOBS PAUSE        each job after PAUSE seconds of idle line
       latency_load.py PORT PRINTER burst JOBS             JOBS posted at once, then all inquired
Each exchange takes a new connection unless KEEP=1 is in the environment (one kept connection per client,
as a browser keeps it).
"""
import http.client
import json
import os
import statistics
import sys
import threading
import time

PORT = int(sys.argv[1])
PRINTER = sys.argv[2]
GUARD = 60
JOB = json.dumps({"id": 1, "functions": {
    "func0": {"drawDeviceFont": ["Hello", 10, 20, "3", 1, 1, 0, "TRUE", "false", 1]},
    "func1": {"printBuffer": []}}}).encode()
KEEP = os.environ.get("KEEP") == "1"


class Client:
    def __init__(self):
        self.connection = None

    def post(self, path, body):
        if self.connection is None or not KEEP:
            self.connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=GUARD)
        self.connection.request("POST", path, body, {"Content-Type": "application/json"})
        answer = self.connection.getresponse().read()
        if not KEEP:
            self.connection.close()
        return json.loads(answer)


def post_job(client):
    return client.post("/OstraServer/%s" % PRINTER, JOB)


def inquire(client, answer):
    inquiry = json.dumps({"RequestID": 1, "ResponseID": answer.get("ResponseID", ""), "Timeout": 30}).encode()
    return client.post("/OstraServer/%s/checkStatus" % PRINTER, inquiry).get("Result")


def one_job(client):
    """The final word and the milliseconds from the job's post to it."""
    start = time.monotonic()
    word = inquire(client, post_job(client))
    return word, (time.monotonic() - start) * 1000


def report(name, results):
    times = [ms for _, ms in results]
    words = sorted(set(word for word, _ in results))
    failed = sum(1 for word, _ in results if word != "success")
    print("%s_median_ms %.1f" % (name, statistics.median(times)))
    print("%s_min_ms %.1f" % (name, min(times)))
    print("%s_max_ms %.1f" % (name, max(times)))
    print("%s_not_success %d (%s)" % (name, failed, ",".join(words)))


def main():
    scenario, jobs = sys.argv[3], int(sys.argv[4])
    client = Client()
    if scenario == "sequential":
        one_job(client)  # the first job opens the printer's connection: not counted
        report("sequential", [one_job(client) for _ in range(jobs)])
    elif scenario == "idle":
        pause = float(sys.argv[5])
        results = []
        for _ in range(jobs):
            time.sleep(pause)
            results.append(one_job(client))
        report("after_%gs_idle" % pause, results)
    elif scenario == "burst":
        start = time.monotonic()
        answers = [post_job(Client()) for _ in range(jobs)]
        results = [None] * jobs

        def wait(index):
            results[index] = (inquire(Client(), answers[index]), (time.monotonic() - start) * 1000)

        threads = [threading.Thread(target=wait, args=(i,)) for i in range(jobs)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        report("burst_of_%d" % jobs, results)


main()
