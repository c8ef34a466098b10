#!/usr/bin/env bash
# A web page served from another origin on 127.0.0.1 prints through the server in headless Chromium:
# it posts a job with fetch as text/plain, then as application/json (through the browser's preflight),
# fetches each result with checkStatus and shows "success" twice, then shows the job's label preview
# in an <img>; the emulator has received the job's exact bytes, once per job, and nothing for the
# preview. Before the page, curl asks for previews: a picture with the cross-origin header whose bar
# code reads back, and a failing job's word and reason. The page then
# reads the printer list and the server information (JSON).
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

# The preview with curl: a PNG label of the printer's size whose bar code decodes to the data sent.
preview_job='{"id":7,"functions":{"func0":{"draw1DBarcode":["PREVIEW-26",40,60,1,3,8,120,0,1]},"func1":{"printBuffer":[]}}}'
preview_url="http://127.0.0.1:$server_port/OstraServer/Printer1/preview"
curl -s -D "$work/preview.head" -o "$work/preview.png" --data "$preview_job" "$preview_url" || fail "no preview answer"
grep -qi '^Content-Type: image/png' "$work/preview.head" || fail "preview headers: $(cat "$work/preview.head")"
grep -qi '^Access-Control-Allow-Origin: \*' "$work/preview.head" || fail "no cross-origin header on the preview"
size=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(26); print("%s %dx%d %d-bit" % ((d[:8] == b"\x89PNG\r\n\x1a\n"), *struct.unpack(">II", d[16:24]), d[24]))' "$work/preview.png")
[ "$size" = "True 832x1218 1-bit" ] || fail "preview picture: $size"
if command -v ZXingReader > /dev/null; then
    [ "$(ZXingReader -noscale -bytes -format Code128 "$work/preview.png")" = "PREVIEW-26" ] || fail "the preview's bar code"
fi
# A call that fails gives the job's word, which call it was and why, as JSON.
failed=$(curl -s --data '{"id":8,"functions":{"func0":{"setSpeed":[99]}}}' "$preview_url" | tr -d "\r")
[ "$failed" = '{"RequestID":8,"Result":"error","Reason":"func0, setSpeed gave \"error\": argument speed is out of its range 0 to 30"}' ] || fail "failed preview: $failed"

mkdir "$work/profile"
timeout 180 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --virtual-time-budget=60000 --dump-dom "$url" \
    > "$work/dom.html" 2> "$work/chromium.log" || fail "chromium did not finish"
grep -q "results: success success preview 832x1218 printers: Printer1 port: $server_port<" "$work/dom.html" || fail "page shows: $(grep -o 'results:[^<]*' "$work/dom.html")"

# Both jobs reached the printer whole, one after the other.
expected="$work/expected.bin"
printf '\x7c\x80\xff\x41\x0d\x0a' > "$expected"
cat "$(dirname "$0")/hello-label.bin" >> "$expected"
cat "$expected" "$expected" > "$work/twice.bin"
expect_printed "$work/printer.bin" "$work/twice.bin"
stop_server
echo "PASS"
