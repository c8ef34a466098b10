#!/usr/bin/env bash
# Letters beyond the code page, on the real server and the emulator: a TrueType text is drawn as the
# Unicode it was sent in (its preview is not that of the code page's "?"), and a text sent to the
# printer that lost characters to the code page is answered with a Warnings member, in the final answer
# and in a preview's X-Ostra-Warnings header; a text wholly in the code page is answered without one.
# Usage: text_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

device_text() {
    printf '{"id":1,"functions":{"func0":{"setLength":[200,24,"G",0]},"func3":{"drawDeviceFont":["%s",10,20,"3",1,1,0,"TRUE","false",1]},"func4":{"printBuffer":[]}}}' "$1"
}
true_type() {
    printf '{"id":2,"functions":{"func0":{"setLength":[200,24,"G",0]},"func1":{"drawTrueTypeFont":["%s",10,10,"DejaVu Sans",20,0,false,false,false,false]},"func2":{"printBuffer":[]}}}' "$1"
}

start_emulator printer
write_home "$work/home" "$emulator_port" $'CodePage=CP1252\r\n'
start_server "$work/home"
preview_url="http://127.0.0.1:$server_port/OstraServer/Printer1/preview"

# A device-font text is sent in the code page: "Ł" and "ź" go as "?", and the answer says how many.
answer=$(run_job "$(device_text 'Łódź')")
[ "$(field "$answer" 'j["Result"], j["Warnings"]')" = "('success', [{'call': 'func3', 'name': 'drawDeviceFont', 'reason': '2 characters are not in CP1252 and were sent as ?'}])" ] ||
    fail "device text beyond the code page: $answer"
wait_for_line "$work/printer.bin" "'\?" > /dev/null
answer=$(run_job "$(device_text 'Łukasz')")
[ "$(field "$answer" 'j["Warnings"][0]["reason"]')" = "1 character is not in CP1252 and was sent as ?" ] ||
    fail "one lost character: $answer"
# Wholly in the code page, "?" included: no Warnings member at all.
answer=$(run_job "$(device_text 'Grüße? 5 €')")
[ "$(field "$answer" 'j["Result"], "Warnings" in j')" = "('success', False)" ] || fail "text in the code page: $answer"
# A TrueType text loses nothing.
answer=$(run_job "$(true_type 'Grüße, Łódź')")
[ "$(field "$answer" 'j["Result"], "Warnings" in j')" = "('success', False)" ] || fail "TrueType text: $answer"

# The preview draws the TrueType text as sent, not as the code page would have it.
curl -sS --max-time "$guard_seconds" -o "$work/unicode.png" --data-binary "$(true_type 'Grüße, Łódź')" "$preview_url"
curl -sS --max-time "$guard_seconds" -o "$work/questioned.png" --data-binary "$(true_type 'Grüße, ?ód?')" "$preview_url"
head -c 8 "$work/unicode.png" | grep -q PNG || fail "no picture of the TrueType text: $(head -c 200 "$work/unicode.png")"
cmp -s "$work/unicode.png" "$work/questioned.png" && fail "the TrueType text was previewed with the code page's ?"

# A preview tells what printing would warn of in a header a page's script may read.
headers=$(curl -sS --max-time "$guard_seconds" -D - -o "$work/warned.png" -H 'Origin: http://localhost:8000' \
    --data-binary "$(device_text 'Łukasz')" "$preview_url" | tr -d '\r')
head -c 8 "$work/warned.png" | grep -q PNG || fail "no picture with the warnings"
echo "$headers" | grep -qx 'X-Ostra-Warnings: \[{"call":"func3","name":"drawDeviceFont","reason":"1 character is not in CP1252 and was sent as ?"}\]' ||
    fail "preview without its warning: $headers"
echo "$headers" | grep -qix 'Access-Control-Expose-Headers: X-Ostra-Warnings' || fail "warning header not exposed: $headers"
headers=$(curl -sS --max-time "$guard_seconds" -D - -o /dev/null --data-binary "$(device_text 'Grüße')" "$preview_url")
echo "$headers" | grep -qi '^X-Ostra-Warnings' && fail "preview of a text in the code page warns: $headers"
# However many calls warn, the header stays small: the first warnings that fit, still a JSON array.
many='{"id":4,"functions":{'
for n in $(seq 1 60); do many="$many\"call$n$(printf 'x%.0s' $(seq 1 150))\":{\"drawDeviceFont\":[\"Łukasz\",10,20,\"3\",1,1,0,\"TRUE\",\"false\",1]},"; done
many="${many%,}}}"
warnings=$(curl -sS --max-time "$guard_seconds" -D - -o /dev/null --data-binary "$many" "$preview_url" | tr -d '\r' |
    sed -n 's/^X-Ostra-Warnings: //p')
[ "${#warnings}" -le 4096 ] && [ "$(field "$warnings" '0 < len(j) < 60')" = True ] ||
    fail "warnings of many calls: ${#warnings} bytes: $(echo "$warnings" | head -c 300)"
# A preview that fails carries the warnings of the calls before the failure in its answer.
failed=$(post /OstraServer/Printer1/preview '{"id":3,"functions":{"f0":{"drawDeviceFont":["Łukasz",10,20,"3",1,1,0,"TRUE","false",1]},"f1":{"setSpeed":[99]}}}')
[ "$(field "$failed" 'j["Result"], j["Warnings"][0]["call"]')" = "('error', 'f0')" ] || fail "failed preview: $failed"
stop_server
echo "PASS"
