#!/usr/bin/env bash
# The README's curl walk-through works as written: its commands, run against a server with the demo
# configuration of scripts/run and an emulator started as scripts/run starts it (the port numbers
# replaced by the ones the system gave), print the job and get "ready" and then "success".
# Usage: readme_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR README
SERVER=$1
EMULATOR=$2
README=$3
source "$(dirname "$0")/lib.sh"

start_emulator printer
mkdir -p "$work/home"
sed -e "s/@PORT@/0/" -e "s/@PRINTER_PORT@/$emulator_port/" "$(dirname "$0")/../../scripts/demo-tessaro.ini" \
    > "$work/home/tessaro.ini"
start_server "$work/home"

# The first sh block after the heading "Printing a label with curl".
awk '/^## Printing a label with curl/ { section = 1 }
     section && /^```sh/ { inside = 1; next }
     inside && /^```/ { exit }
     inside { print }' "$README" | sed "s/127\.0\.0\.1:18080/127.0.0.1:$server_port/g" > "$work/walkthrough.sh"
[ -s "$work/walkthrough.sh" ] || fail "no walk-through found in $README"
# The answers end with the line end the server puts after every body.
(cd "$work" && bash -eu "$work/walkthrough.sh") 2>&1 | tr -d '\r' > "$work/walkthrough.log" ||
    fail "the walk-through failed"
grep -Eq '^\{"RequestID":1,"ResponseID":"[A-Za-z]{8}","Result":"ready"\}$' "$work/walkthrough.log" ||
    fail "no ready answer: $(cat "$work/walkthrough.log")"
grep -Eq '^\{"RequestID":1,"ResponseID":"[A-Za-z]{8}","Result":"success"\}$' "$work/walkthrough.log" ||
    fail "no success answer: $(cat "$work/walkthrough.log")"
expect_printed "$work/printer.bin" "$(dirname "$0")/hello-label.bin"
stop_server
echo "PASS"
