#!/usr/bin/env bash
# A web page served from another origin on 127.0.0.1 prints through the server in headless Chromium:
# it posts a job with fetch as text/plain, then as application/json (through the browser's preflight),
# fetches each result with checkStatus and shows "success" twice, then shows the job's label preview
# in an <img>; the emulator has received the job's exact bytes, once per job, and nothing for the
# preview. Before the page, curl asks for previews: a picture with the cross-origin header whose bar
# code reads back, and a failing job's word and reason. The page then
# reads the printer list and the server information (JSON).
# Then the built JavaScript client (clients/js/dist) is loaded by pages of other origins, driven through
# the DevTools protocol: an http page on 127.0.0.1 prints a label and shows "success"; an https page
# with a self-signed certificate on 127.0.0.2, which Chromium is told to treat as a public web site,
# prints once its Local Network Access permission is granted, and shows the client's OstraError naming
# the permission when it is denied or was never given (headless Chromium blocks at its prompt); the
# emulator has received exactly the labels that printed. A page that asks for a preview of a picture in
# the home folder and to print /etc/passwd is refused both (kind "forbidden"). Last the example page
# (examples/shipping-label) fills its printer list, prints its shipping label and shows the client's
# refusal of an empty recipient, and the shipping-run example (examples/shipping-run) prints a run and
# cancels it, showing as many labels as the emulator received.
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

here=$(cd "$(dirname "$0")" && pwd)
client_dist="$here/../../clients/js/dist"
[ -e "$client_dist/index.js" ] || fail "the client is not built in $client_dist (the ctest case e2e.js_client_build builds it)"
command -v node > /dev/null || fail "node is not installed (scripts/install-deps installs it)"
# The pages and, beside them, the built client.
site="$work/site"
mkdir -p "$site/ostra-client" "$site/examples/shipping-label" "$site/clients/js/dist"
cp "$here"/page/*.html "$site/"
cp "$client_dist"/*.js "$site/ostra-client/"
# The example page, where the README has it, next to the client.
cp "$here/../../examples/shipping-label/index.html" "$site/examples/shipping-label/"
cp "$client_dist"/*.js "$site/clients/js/dist/"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" > "$work/page.log" 2>&1 &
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
[ "$failed" = '{"RequestID":8,"Result":"error","Reason":"func0, setSpeed gave \"error\": argument speed is out of its range 0 to 30","Failure":{"call":"func0","name":"setSpeed","code":3,"kind":"argument","reason":"argument speed is out of its range 0 to 30","argument":"speed"}}' ] || fail "failed preview: $failed"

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
cat "$expected" "$expected" > "$work/all-labels.bin"
expect_printed "$work/printer.bin" "$work/all-labels.bin"

# --- A site whose name points at this computer (DNS rebinding) ----------------------------------------
# The browser resolves evil.example to 127.0.0.1, so the page and its requests to the server carry
# "Host: evil.example": the server refuses them (421, with a reason the page can read) and prints
# nothing; the same page reaching the server as 127.0.0.1 is served.
rebind_job='{"id":9,"functions":{"func0":{"drawDeviceFont":["REBOUND",10,20,"3",1,1,0,"TRUE","false",1]},"func1":{"printBuffer":[]}}}'
timeout 180 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --host-resolver-rules="MAP evil.example 127.0.0.1" \
    --user-data-dir="$work/profile-rebind" --virtual-time-budget=60000 --dump-dom \
    "http://evil.example:$page_port/rebind.html?port=$server_port&job=$(quote "$rebind_job")" \
    > "$work/rebind.html" 2> "$work/chromium-rebind.log" || fail "chromium did not finish the rebinding page"
shown=$(sed -n 's/.*<pre id="log">\([^<]*\)<.*/\1/p' "$work/rebind.html")
refused="421 (the Host names no address of this server; it answers localhost, 127.0.0.1 and [::1])"
[ "$shown" = "evil.example: $refused, $refused; 127.0.0.1: 200, 200." ] || fail "the rebinding page shows: $shown"
# The job sent through 127.0.0.1 printed, once; the one through evil.example did not.
sed 's/Hello/REBOUND/' "$(dirname "$0")/hello-label.bin" >> "$work/all-labels.bin"
expect_printed "$work/printer.bin" "$work/all-labels.bin"

# --- The client library in pages of other origins ----------------------------------------------------
server_url=$(quote "http://127.0.0.1:$server_port")
# client_page NAME URL [OPTIONS...]: the outcome the page shows, in a fresh profile.
client_page() {
    local name=$1 address=$2
    shift 2
    timeout 120 node "$here/devtools_page.mjs" "$browser" "$work/profile-$name" "$address" "$@" 2> "$work/$name.log" ||
        fail "the $name page gave no outcome"
}
# printed_label TEXT: appends to the expected record the label the client page prints.
printed_label() {
    printf "T10,20,3,1,1,0,0,N,N,F,'%s'\r\nP1,1\r\n" "$1" >> "$work/all-labels.bin"
}
# A page of another origin neither sees a private picture in a preview nor prints a file of the
# system, though curl (no Origin) is shown the picture.
base64 -d > "$work/home/private.png" <<< 'iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAAAAAA6mKC9AAAAGklEQVR42mP4DwQMQACjGcgQIFMbisAgcQcAwP1/ge1HAcgAAAAASUVORK5CYII='
private_job="{\"id\":3,\"functions\":{\"f0\":{\"drawBitmapFile\":[\"$work/home/private.png\",10,10,-11,false]}}}"
curl -s -D - -o /dev/null --data "$private_job" "$preview_url" | grep -qi '^Content-Type: image/png' || fail "no preview of the private picture with curl"
outcome=$(client_page files "http://127.0.0.1:$page_port/files.html?server=$server_url&picture=$(quote "$work/home/private.png")")
[ "$outcome" = "preview: error forbidden (a preview asked by a web page shows no file of this computer) print: error forbidden (the file cannot be read)" ] ||
    fail "the page asking for files shows: $outcome"
outcome=$(client_page http "http://127.0.0.1:$page_port/client.html?server=$server_url&text=From%20http")
[ "$outcome" = "printers: Printer1 word: success" ] || fail "the client page over http shows: $outcome"
printed_label "From http"
expect_printed "$work/printer.bin" "$work/all-labels.bin"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.2 \
    -addext subjectAltName=IP:127.0.0.2 -keyout "$work/key.pem" -out "$work/cert.pem" 2> "$work/openssl.log" ||
    fail "no certificate"
python3 -u "$here/https_page_server.py" 127.0.0.2 "$work/cert.pem" "$work/key.pem" "$site" > "$work/https.log" 2>&1 &
pids+=("$!")
https_port=$(wait_for_line "$work/https.log" '^port [0-9]+' | sed -E 's/port ([0-9]+).*/\1/')
https_page="https://127.0.0.2:$https_port/client.html?server=$server_url"
# The self-signed certificate is accepted, and the page's address counts as a public site, so that its
# requests to this computer need the Local Network Access permission ("loopback-network").
public=(--ignore-certificate-errors "--ip-address-space-overrides=127.0.0.2:$https_port=public")
outcome=$(client_page granted "$https_page&text=From%20https" --permission loopback-network=granted "${public[@]}")
[ "$outcome" = "printers: Printer1 word: success" ] || fail "the https page with the permission shows: $outcome"
printed_label "From https"
expect_printed "$work/printer.bin" "$work/all-labels.bin"
blocked="OstraError word: no answer kind: network reason:"
outcome=$(client_page denied "$https_page&text=Denied" --permission loopback-network=denied "${public[@]}")
[[ "$outcome" == "$blocked the browser blocked the request to http://127.0.0.1:$server_port/OstraServer/Tessaro/printers: "*"(Local Network Access is blocked in the site's settings)" ]] ||
    fail "the https page without the permission shows: $outcome"
# Never given: headless Chromium answers the permission prompt itself, with "block".
outcome=$(client_page unasked "$https_page&text=Unasked" "${public[@]}")
[[ "$outcome" == "$blocked the browser blocked the request to "*"(Local Network Access is blocked in the site's settings)" ]] ||
    fail "the https page never given the permission shows: $outcome"
# Neither reached the printer.
[ "$(printed "$work/printer.bin" | wc -c)" -eq "$(stat -c %s "$work/all-labels.bin")" ] || fail "a blocked page printed"

# The example page: its printer list, a shipping label printed with the form as it comes, then one
# with no recipient, which the client refuses before sending.
use_form='(async () => {
  const $ = (id) => document.getElementById(id);
  const settled = (done) => new Promise((resolve) => {
    const observer = new MutationObserver(() => done() && (observer.disconnect(), resolve()));
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    if (done()) resolve();
  });
  await settled(() => $("printer").value !== "");
  const shown = [$("printer").value];
  for (const recipient of ["Jane Doe", ""]) {
    $("recipient").value = recipient;
    $("outcome").className = "";
    $("print").click();
    await settled(() => $("outcome").className !== "");
    shown.push($("outcome").textContent);
  }
  return shown.join(" / ");
})()'
outcome=$(client_page example "http://127.0.0.1:$page_port/examples/shipping-label/?server=$server_url" --evaluate "$use_form")
[[ "$outcome" =~ ^"Printer1 / Printed: success (job "[A-Za-z]{8}" on Printer1) / Not printed: drawDeviceFont: argument text is empty; the job form cannot carry an empty text"$ ]] ||
    fail "the example page shows: $outcome"
printf "%s\r\n" "SL600,24,G,0" "BD10,10,790,590,B,3" "T30,30,4,1,1,0,0,N,B,F,'OSTRA PARCEL'" \
    "T30,110,3,1,1,0,0,N,N,F,'Jane Doe'" "T30,150,3,1,1,0,0,N,N,F,'12 Harbour Road'" \
    "T30,190,3,1,1,0,0,N,N,F,'4021 Porthaven'" "B130,300,1,2,6,120,0,1,'PKG0012345678'" \
    "B2560,30,Q,2,M,6,0,'https://track.example/PKG0012345678'" "P1,1" >> "$work/all-labels.bin"
expect_printed "$work/printer.bin" "$work/all-labels.bin"

# The shipping-run example: its run of 1 000 labels prints until its cancel button is pressed, once the
# progress bar has moved; the page then shows the labels the printer confirmed, as many as it received.
mkdir -p "$site/examples/shipping-run"
cp "$here/../../examples/shipping-run/index.html" "$site/examples/shipping-run/"
print_lines() { printed "$work/printer.bin" | tr -d '\r' | grep -c '^P' || true; }
before=$(print_lines)
use_run='(async () => {
  const $ = (id) => document.getElementById(id);
  const settled = (done) => new Promise((resolve) => {
    const observer = new MutationObserver(() => done() && (observer.disconnect(), resolve()));
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    if (done()) resolve();
  });
  await settled(() => $("printer").value !== "");
  $("print").click();
  await settled(() => $("bar").value > 0 || $("outcome").className !== "");
  $("cancel").click();
  await settled(() => $("outcome").className !== "");
  return $("outcome").textContent;
})()'
outcome=$(client_page run "http://127.0.0.1:$page_port/examples/shipping-run/?server=$server_url" --evaluate "$use_run")
[[ "$outcome" =~ ^"Cancelled after "([0-9]+)" labels"$ ]] && [ "${BASH_REMATCH[1]}" -lt 1000 ] ||
    fail "the shipping-run page shows: $outcome"
[ $(($(print_lines) - before)) = "${BASH_REMATCH[1]}" ] ||
    fail "the emulator received $(($(print_lines) - before)) labels of the run, the page shows: $outcome"
stop_server
echo "PASS"
