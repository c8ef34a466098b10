#!/usr/bin/env bash
# A run of labels from rows on the emulator: ROWS (default 1000) shipping labels, each filled from its row
# and numbered by a counter, posted as one job and inquired until its final word, ROUNDS (default 3)
# times. Prints the time per label (the median round), how far the job's progress had got when read
# half-way, and the server's resident memory: idle, the most sampled during the runs, and its peak
# (VmHWM). OSTRA_SERVER / OSTRA_EMULATOR name the programs to measure, else both are built in Release in
# build/bench. Everything runs on 127.0.0.1.
# Usage: [ROWS=N] [ROUNDS=N] bench/runs-bench.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"
rows="${ROWS:-1000}"
rounds="${ROUNDS:-3}"
bench_programs
start_bench_printer

mkdir -p "$work/home"
printf '[Tessaro]\nListenPort=0\nDeviceLog=0\n[Printer1]\nPrinterType=1\nPhysical=VL-420\nPortType=1\nPortName=127.0.0.1:%s\n' \
    "$printer_port" > "$work/home/tessaro.ini"
"$server" --home "$work/home" --headless 2> "$work/server.log" &
server_pid=$!
pids+=("$server_pid")
port=$(wait_line "$work/server.log" 'listening on port' | sed -E 's/.*listening on port ([0-9]+).*/\1/')

python3 - "$port" "$server_pid" "$rows" "$rounds" <<'PYTHON'
import json, statistics, sys, threading, time, urllib.request

port, pid, rows, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
base = f"http://127.0.0.1:{port}/OstraServer/Printer1"

def status_kb(name):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(name + ":"):
            return int(line.split()[1])
    return 0

def call(url, body=None):
    data = None if body is None else json.dumps(body).encode()
    with urllib.request.urlopen(urllib.request.Request(url, data=data), timeout=600) as answer:
        return json.loads(answer.read())

text = lambda value, y: {"drawDeviceFont": [value, 30, y, "3", 1, 1, 0, False, False, 0]}
job = {"id": 1, "functions": {
    "f0": {"setLength": [600, 24, "G", 0]},
    "f1": {"drawBlock": [10, 10, 790, 590, "B", 3]},
    "f2": text("{{recipient}}", 110),
    "f3": text("{{town}}", 150),
    "f4": {"draw1DBarcode": ["PKG{{serial}}", 30, 300, 1, 2, 6, 120, 0, 1]},
    "f5": {"printBuffer": []}},
    "rows": [{"recipient": f"Customer {i + 1}", "town": f"{4000 + i % 90} Porthaven"} for i in range(rows)],
    "counters": {"serial": {"start": 1, "width": 10}}}

idle_kb = status_kb("VmRSS")
most_kb = idle_kb
sampling = True
def sample():
    global most_kb
    while sampling:
        most_kb = max(most_kb, status_kb("VmRSS"))
        time.sleep(0.02)
sampler = threading.Thread(target=sample)
sampler.start()

per_label = []
halfway = None
for round_number in range(rounds):
    job["id"] = round_number + 1
    start = time.monotonic()
    ready = call(base, job)
    if ready.get("Result") != "ready":
        sys.exit(f"not accepted: {ready}")
    while halfway is None:
        progress = call(f"{base}/jobs/{ready['ResponseID']}")
        if progress["Printed"] >= rows // 2 or progress["State"] not in ("queued", "printing"):
            halfway = progress
        time.sleep(0.01)
    while True:
        final = call(f"{base}/checkStatus", {"RequestID": 1, "ResponseID": ready["ResponseID"], "Timeout": 110})
        if final.get("Result") != "timeout":
            break
    elapsed = time.monotonic() - start
    if final.get("Result") != "success":
        sys.exit(f"the run failed: {final}")
    per_label.append(elapsed / rows)
sampling = False
sampler.join()

print(f"rows_per_run {rows}")
print(f"ms_per_label_median {statistics.median(per_label) * 1000:.2f}")
print(f"ms_per_label_rounds {' '.join(f'{value * 1000:.2f}' for value in per_label)}")
print(f"progress_read_halfway {json.dumps(halfway)}")
print(f"rss_idle_kb {idle_kb}")
print(f"rss_most_sampled_kb {most_kb}")
print(f"rss_peak_vmhwm_kb {status_kb('VmHWM')}")
PYTHON
