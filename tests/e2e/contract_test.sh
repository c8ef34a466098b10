#!/usr/bin/env bash
# The web developer's contract with curl, on the real server and the emulator: the JSON printer list and
# server information, 404 for paths that name nothing, one row per failure reason with its word and
# Failure member, the folders file calls may read and what a page learns of files, the three mended
# behaviours, both shipping-label examples of docs/api.md as written, and the settings AllowFileCalls=0
# and AllowedOrigins=.
# Usage: contract_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR DOCS_API_MD
SERVER=$1
EMULATOR=$2
API_DOC=$3
source "$(dirname "$0")/lib.sh"

# expect_failure BODY WORD KIND REASON_PATTERN [ARGUMENT]
expect_failure() {
    local answer
    answer=$(run_job "$1")
    [ "$(field "$answer" 'j["Result"]')" = "$2" ] || fail "expected $2 for $1, got $answer"
    [ "$(field "$answer" 'j["Failure"]["kind"]')" = "$3" ] || fail "expected kind $3, got $answer"
    field "$answer" 'j["Failure"]["reason"]' | grep -Eq -- "$4" || fail "expected reason /$4/, got $answer"
    if [ -n "${5:-}" ]; then
        [ "$(field "$answer" 'j["Failure"]["argument"]')" = "$5" ] || fail "expected argument $5, got $answer"
    fi
}

start_emulator printer
write_home "$work/home" "$emulator_port" $'CodePage=CP1252\r\n'
printf '[Printer2]\r\nPrinterType=1\r\nPhysical=VL-420\r\nPortType=1\r\nPortName=127.0.0.1:1\r\n' >> "$work/home/tessaro.ini"
start_server "$work/home"
base="http://127.0.0.1:$server_port"

# --- JSON answers and 404s -------------------------------------------------------------------------------
headers=$(curl -sS -D - -o "$work/printers.json" "$base/OstraServer/Tessaro/printers")
echo "$headers" | grep -qi '^Access-Control-Allow-Origin: \*' || fail "printer list without CORS header"
echo "$headers" | grep -qi '^Content-Type: application/json' || fail "printer list is not JSON: $headers"
printers=$(cat "$work/printers.json")
[ "$(field "$printers" '[p["name"] for p in j["printers"]]')" = "['Printer1', 'Printer2']" ] || fail "list: $printers"
[ "$(field "$printers" 'j["printers"][0]["model"], j["printers"][0]["portTypeName"], j["printers"][0]["state"], j["printers"][0]["queuedJobs"]')" = "('VL-420', 'network', 'unknown', 0)" ] ||
    fail "first printer: $printers"
info=$(curl -sS "$base/tessaro/Tessaro/info")
[ "$(field "$info" 'j["listenPort"], j["prefixes"], j["home"], j["allowFileCalls"]')" = "($server_port, ['OstraServer', 'OstraBrowser', 'tessaro'], 'option', True)" ] ||
    fail "info: $info"
for path in /OstraServer/ /OstraServer /OstraServer/Tessaro/other /other; do
    [ "$(curl -sS -o /dev/null -w '%{http_code}' "$base$path")" = 404 ] || fail "$path is not 404"
done
# Today's answers stay: the HTML device table and the product page.
curl -sS "$base/OstraServer/device" | grep -q '<td>Printer1</td>' || fail "device table changed"

# --- Failure reasons, one row each ---------------------------------------------------------------------
expect_failure '{"id":1,"functions":{"f0":{"drawQRcode":["x"]}}}' 'error json data' call 'unknown call drawQRcode'
expect_failure '{"id":1,"functions":{"f0":{"printBuffer":[1]}}}' 'error json data' call 'wrong argument count: 1 given, 0 required'
expect_failure '{"id":1,"functions":{"f0":{"draw1DBarcode":["A1",10,10,1,2,6,80,7,1]},"f1":{"printBuffer":[]}}}' \
    error argument 'rotation' rotation
expect_failure '{"id":1,"functions":{"f0":{"setSpeed":["fast"]}}}' error argument 'not an integer' speed
expect_failure "{\"id\":1,\"functions\":{\"f0\":{\"drawBitmapFile\":[\"$work/home/missing.png\",10,10,-11,false]}}}" \
    error file 'missing\.png: No such file'
# Files outside the user's home folder and the program's are refused; a page learns one reason for every
# file it cannot have, and sees no file in a preview.
expect_failure '{"id":1,"mode":0,"functions":{"f0":{"PrintBinaryFile":["/etc/passwd"]}}}' \
    error forbidden '^/etc/passwd: not in a folder that may be read \(FileCallFolders\)$'
printf 'SS3\r\n' > "$work/home/private.prn"
for path in /etc/passwd "$work/home/missing.prn" "$work/home"; do
    answer=$(post /OstraServer/Printer1 "{\"id\":1,\"mode\":0,\"functions\":{\"f0\":{\"PrintBinaryFile\":[\"$path\"]}}}" \
        -H 'Origin: http://127.0.0.1:8000')
    answer=$(post /OstraServer/Printer1/checkStatus "{\"RequestID\":1,\"ResponseID\":\"$(json_member "$answer" ResponseID)\",\"Timeout\":60}")
    [ "$(field "$answer" 'j["Failure"]["kind"], j["Failure"]["reason"]')" = "('forbidden', 'the file cannot be read')" ] ||
        fail "$path from a page: $answer"
done
preview_private="{\"id\":1,\"mode\":0,\"functions\":{\"f0\":{\"PrintBinaryFile\":[\"$work/home/private.prn\"]}}}"
answer=$(post /OstraServer/Printer1/preview "$preview_private" -H 'Origin: http://127.0.0.1:8000')
[ "$(field "$answer" 'j["Result"], j["Failure"]["kind"]')" = "('error', 'forbidden')" ] || fail "a page's preview of a file: $answer"
post /OstraServer/Printer1/preview "$preview_private" -D - -o /dev/null | grep -qi '^Content-Type: image/png' ||
    fail "no preview of a file in the home folder without an origin"
expect_failure '{"id":1,"functions":{"f0":{"drawBitmap":["data:image/png;base64,AAAA",10,10,-11,false]}}}' \
    error file 'picture'
expect_failure '{"id":1,"mode":2,"data":"7C4"}' error refused 'refused'
answer=$(run_job '{"id":1,"functions":{"f0":{"draw1DBarcode":["A1",10,10,1,2,6,80,7,1]}}}')
[ "$(field "$answer" 'j["Failure"]["call"], j["Failure"]["name"], j["Failure"]["code"]')" = "('f0', 'draw1DBarcode', 3)" ] ||
    fail "failure names: $answer"
# A status error read from the printer, then an absent printer: the words and the trace tell them apart.
emulator_command "status 0x80"
expect_failure '{"id":1,"functions":{"f0":{"printBuffer":[]}}}' error status '^Paper Empty$'
emulator_command "status 0x00"
[ "$(field "$(curl -sS "$base/OstraServer/Tessaro/printers")" 'j["printers"][0]["state"], j["printers"][0]["lastStatus"]')" = "('online', 'Paper Empty')" ] ||
    fail "state after the status error: $(curl -sS "$base/OstraServer/Tessaro/printers")"
answer=$(post /OstraServer/Printer2 '{"id":1,"functions":{"f0":{"printBuffer":[]}}}')
answer=$(post /OstraServer/Printer2/checkStatus "{\"RequestID\":1,\"ResponseID\":\"$(json_member "$answer" ResponseID)\"}")
[ "$(field "$answer" 'j["Failure"]["kind"]')" = unreachable ] || fail "absent printer: $answer"
field "$answer" 'j["Failure"]["reason"]' | grep -q '^printer not reachable' || fail "absent printer: $answer"
[ "$(field "$(curl -sS "$base/OstraServer/Tessaro/printers")" 'j["printers"][1]["state"]')" = offline ] || fail "Printer2 not offline"
grep -q 'Fail : status error Paper Empty' "$work"/home/Log/* || fail "no status error in the trace"
grep -q 'Fail : Port open error' "$work"/home/Log/* || fail "no absent printer in the trace"

# --- The mends -------------------------------------------------------------------------------------------
answer=$(post /OstraServer/Printer1 '{"id":7,"functions":[{"printBuffer":[]}]}')
[ "$(json_member "$answer" Result)" = "invalid json data" ] || fail "functions as an array: $answer"
before=$(printed "$work/printer.bin" | wc -c)
answer=$(run_job '{"id":8,"mode":1,"functions":{"f0":{"PrintDeviceFont":[10,20,3,0,1,0,1,"Hi"]},"f1":{"Prints":[1,1]}}}')
[ "$(json_member "$answer" Result)" = error ] || fail "first set failure before its print: $answer"
# The label the failed call belonged to is dropped, and the answer says that nothing was printed.
[ "$(field "$answer" 'j["Printed"]')" = 0 ] || fail "first set failure before its print, Printed: $answer"
answer=$(run_job '{"id":9,"functions":{"f0":{"drawDeviceFont":["caf\u00e9 \ud83d\ude00 C:\data",10,20,"3",1,1,0,false,false,0]},"f1":{"printBuffer":[]}}}')
[ "$(json_member "$answer" Result)" = success ] || fail "unicode escapes: $answer"
printf "T10,20,3,1,1,0,0,N,N,F,'caf\xe9 ? C:\\\\data'\r\nP1,1\r\n" > "$work/mends.bin"
wait_for_printed "$work/printer.bin" $((before + $(stat -c %s "$work/mends.bin")))
printed "$work/printer.bin" | tail -c "$(stat -c %s "$work/mends.bin")" | cmp - "$work/mends.bin" ||
    fail "the mended jobs printed other bytes: $(printed "$work/printer.bin" | tail -c 80 | od -c)"

# --- The shipping labels of docs/api.md, as written (the first set's picture path replaced) --------------
printf '%s' 'iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAAAAAA6mKC9AAAAGklEQVR42mP4DwQMQACjGcgQIFMbisAgcQcAwP1/ge1HAcgAAAAASUVORK5CYII=' |
    base64 -d > "$work/home/logo.png"
for set in "second set" "first set"; do
    job=$(awk -v marker="<!-- example: $set -->" '$0 == marker { found = 1; next }
        found && /^```json/ { inside = 1; next } inside && /^```/ { exit } inside { print }' "$API_DOC" |
        sed "s#/home/me/logo.png#$work/home/logo.png#")
    [ -n "$job" ] || fail "no example for the $set in $API_DOC"
    before=$(printed "$work/printer.bin" | wc -c)
    answer=$(run_job "$job")
    [ "$(json_member "$answer" Result)" = success ] || fail "the $set example: $answer"
    deadline=$((SECONDS + guard_seconds))
    until printed "$work/printer.bin" | tail -c +$((before + 1)) | grep -aq 'P1,1'; do
        [ $SECONDS -lt $deadline ] || fail "the $set label was not printed"
        sleep 0.05
    done
    label=$(printed "$work/printer.bin" | tail -c +$((before + 1)) | tr -d '\000' | tr '\r\n' '  ')
    for pattern in "OSTRA PARCEL" "Jane Doe" "B130,260,1,2,6,120,0,1,'PKG0012345678'" \
        "B2560,30,Q,2,M,6,0,'https://track.example/PKG0012345678'" "LCR"; do
        echo "$label" | grep -aqF -- "$pattern" || fail "the $set label lacks $pattern"
    done
done
stop_server

# --- AllowFileCalls=0 and AllowedOrigins= -----------------------------------------------------------------
# The origin as an administrator types it, with its "//"; --allow-site adds one in the form every reader
# takes, and refuses what is no origin.
write_home "$work/strict" "$emulator_port" $'AllowFileCalls=0\r\nAllowedOrigins=http://shop.example 127.0.0.1:8000 ;; the shop\r\n'
"$SERVER" --home "$work/strict" --allow-site HTTPS://Other.example:8443/ | grep -qF 'AllowedOrigins=http://shop.example 127.0.0.1:8000 https:other.example:8443' ||
    fail "--allow-site: $(cat "$work/strict/tessaro.ini")"
grep -q $'^AllowedOrigins="http://shop.example 127.0.0.1:8000 https:other.example:8443"\r$' "$work/strict/tessaro.ini" ||
    fail "--allow-site wrote: $(cat "$work/strict/tessaro.ini")"
for origin in https://shop.example/path shop.example "https://a b" https://shop.example:99999; do
    status=0
    "$SERVER" --home "$work/strict" --allow-site "$origin" 2> "$work/site.err" || status=$?
    [ "$status" = 2 ] && grep -q 'scheme://host\[:port\]' "$work/site.err" || fail "--allow-site $origin: $status $(cat "$work/site.err")"
done
"$SERVER" --home "$work/strict" --allow-site https://gone.example > /dev/null
"$SERVER" --home "$work/strict" --deny-site https://gone.example > /dev/null
grep -q 'gone.example' "$work/strict/tessaro.ini" && fail "--deny-site left the origin: $(cat "$work/strict/tessaro.ini")"
start_server "$work/strict"
base="http://127.0.0.1:$server_port"
expect_failure "{\"id\":1,\"functions\":{\"f0\":{\"drawBitmapFile\":[\"$work/logo.png\",10,10,-11,false]}}}" \
    error forbidden 'AllowFileCalls=0'
expect_failure "{\"id\":1,\"mode\":0,\"functions\":{\"f0\":{\"PrintBinaryFile\":[\"$work/logo.png\"]}}}" \
    error forbidden 'AllowFileCalls=0'
code_of() { curl -sS -o /dev/null -w '%{http_code}' "$@"; }
[ "$(code_of -H 'Origin: http://shop.example' "$base/OstraServer/Tessaro/info")" = 200 ] || fail "listed origin refused"
[ "$(code_of -H 'Origin: https://127.0.0.1:8000' "$base/OstraServer/Tessaro/info")" = 200 ] || fail "listed host refused"
[ "$(code_of -H 'Origin: https://other.example:8443' "$base/OstraServer/Tessaro/info")" = 200 ] || fail "added origin refused"
[ "$(code_of -H 'Origin: https://shop.example' "$base/OstraServer/Tessaro/info")" = 403 ] || fail "other scheme served"
[ "$(code_of "$base/OstraServer/Tessaro/info")" = 200 ] || fail "request without an origin refused"
# The refused page can read why: its origin is named in the cross-origin header, and its preflight passes.
refused=$(curl -sS -D - -H 'Origin: http://evil.example' --data '{"id":1,"functions":{}}' "$base/OstraServer/Printer1")
echo "$refused" | grep -q '^HTTP/1.1 403' || fail "unlisted origin: $refused"
echo "$refused" | grep -qi $'^Access-Control-Allow-Origin: http://evil.example\r$' || fail "403 not readable by the page: $refused"
echo "$refused" | grep -qF '"Reason":"the origin http://evil.example is not allowed to use this server (AllowedOrigins in tessaro.ini)"' ||
    fail "403 without its reason: $refused"
[ "$(code_of -X OPTIONS -H 'Origin: http://evil.example' -H 'Access-Control-Request-Method: POST' "$base/OstraServer/Printer1")" = 204 ] ||
    fail "preflight of an unlisted origin refused"
[ "$(field "$(curl -sS "$base/OstraServer/Tessaro/info")" 'j["allowFileCalls"], j["originsRestricted"]')" = "(False, True)" ] ||
    fail "info does not show the settings"
stop_server
echo "PASS"
