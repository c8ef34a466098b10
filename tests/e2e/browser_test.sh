#!/usr/bin/env bash
# A web page served from another origin on 127.0.0.1 prints through the server in headless Chromium:
# it posts a job with fetch as text/plain, then as application/json (through the browser's preflight),
# fetches each result with checkStatus and shows "success" twice; the emulator has received the job's
# exact bytes, once per job. The page then reads the printer list and the server information (JSON).
# Usage: browser_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

browser=$(command -v chromium || true)
if [ -z "$browser" ]; then
    echo "SKIP: chromium is not installed (scripts/install-deps installs it)"
    exit 77
fi

start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$(dirname "$0")/page" > "$work/page.log" 2>&1 &
pids+=("$!")
page_port=$(wait_for_line "$work/page.log" 'port [0-9]+' | sed -E 's/.* port ([0-9]+).*/\1/')

# Raw bytes ("|", high bytes, CR LF) and one drawn line of text. (A zero byte would not be told apart
# from the port's probes.)
job='{"id":5,"functions":{"func0":{"directDrawHex":["7C 80 FF 41 0D 0A"]},"func1":{"drawDeviceFont":["Hello",10,20,"3",1,1,0,"TRUE","false",1]},"func2":{"printBuffer":[]}}}'
quote() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }
url="http://127.0.0.1:$page_port/print.html?printer=$(quote "http://127.0.0.1:$server_port/OstraServer/Printer1")&job=$(quote "$job")"

mkdir "$work/profile"
timeout 180 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --virtual-time-budget=60000 --dump-dom "$url" \
    > "$work/dom.html" 2> "$work/chromium.log" || fail "chromium did not finish"
grep -q "results: success success printers: Printer1 port: $server_port<" "$work/dom.html" || fail "page shows: $(grep -o 'results:[^<]*' "$work/dom.html")"

# Both jobs reached the printer whole, one after the other.
expected="$work/expected.bin"
printf '\x7c\x80\xff\x41\x0d\x0a' > "$expected"
cat "$(dirname "$0")/hello-label.bin" >> "$expected"
cat "$expected" "$expected" > "$work/twice.bin"
expect_printed "$work/printer.bin" "$work/twice.bin"
stop_server
echo "PASS"
