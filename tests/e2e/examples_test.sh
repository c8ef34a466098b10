#!/usr/bin/env bash
# Every call's "Example:" of docs/api.md, as written, on the real server and the emulator: each is sent
# as a job of its API set alone and must end with the word docs/api.md gives for it ("success" unless
# the example's line names another). The calls that read a file of this computer are left out.
# Usage: examples_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR DOCS_API_MD
SERVER=$1
EMULATOR=$2
API_DOC=$3
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"

python3 - "$API_DOC" "$server_port" <<'PYTHON' || fail "an example did not end with its documented word"
import json, re, sys, urllib.request

doc, port = sys.argv[1], sys.argv[2]
base = f"http://127.0.0.1:{port}/OstraServer/Printer1"

def post(url, body):
    request = urllib.request.Request(url, data=body.encode(), headers={"Content-Type": "text/plain"})
    with urllib.request.urlopen(request, timeout=60) as answer:
        return json.loads(answer.read())

first_set = None
reads_file = False
examples = []
for line in open(doc, encoding="utf-8"):
    if line.startswith("## Calls of the second API set"):
        first_set = False
    elif line.startswith("## Calls of the first API set"):
        first_set = True
    elif line.startswith("## "):
        first_set = None
    elif line.startswith("### "):
        reads_file = False
    elif "Reads a file of this computer" in line:
        reads_file = True
    match = re.match(r"Example: `(\{.*\})`(?: answers `([a-z ]+)`)?", line)
    if match and first_set is not None and not reads_file:
        examples.append((first_set, match.group(1), match.group(2) or "success"))

failures = []
for number, (first, call, word) in enumerate(examples, 1):
    job = {"id": number, "functions": {"func0": json.loads(call)}}
    if first:
        job["mode"] = 0
    ready = post(base, json.dumps(job))
    result = ready
    if ready.get("Result") == "ready":
        result = post(base + "/checkStatus", json.dumps(
            {"RequestID": number, "ResponseID": ready["ResponseID"], "Timeout": 60}))
    if result.get("Result") != word:
        failures.append(f"{call}: expected {word}, got {json.dumps(result)}")
print(f"{len(examples)} examples run")
for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
if not examples or failures:
    sys.exit(1)
PYTHON
stop_server
echo "PASS"
