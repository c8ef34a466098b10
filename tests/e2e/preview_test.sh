#!/usr/bin/env bash
# Label previews have their limits: a preview larger than PreviewMaxDots is answered with the reason at
# once (not drawn), and while a crowd of previews keeps the server drawing, an ordinary job is still
# answered "ready" promptly and every preview gets either its picture or 503 with a reason. The crowd's
# sheets are larger than the default limit allows, so their pictures show the setting is read.
# Usage: preview_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port" $'PreviewMaxDots=40000000\r\n'
start_server "$work/home"
preview_url="http://127.0.0.1:$server_port/OstraServer/Printer1/preview"

# Three labels of the longest length: a sheet of 832 x 960032 dots, which would be a 100 MB picture.
huge='{"id":5,"functions":{"func0":{"setLength":[320000,24,"G",0]},"func1":{"printBuffer":[]},"func2":{"printBuffer":[]},"func3":{"printBuffer":[]}}}'
answer=$(post /OstraServer/Printer1/preview "$huge")
[ "$(json_member "$answer" Result)" = "error" ] || fail "huge preview answered: $(echo "$answer" | head -c 200)"
case "$answer" in
*"PreviewMaxDots"*) ;;
*) fail "huge preview without its reason: $answer" ;;
esac

crowders=()
# Twenty previews near the limit at once, each sixteen black 832 x 2900 labels (38 819 840 dots on their
# sheet), then a job.
crowd='{"id":6,"functions":{"func0":{"setLength":[2900,24,"G",0]},"func1":{"drawBlock":[0,0,832,2900,"O",1]}'
for n in $(seq 1 16); do crowd="$crowd,\"print$n\":{\"printBuffer\":[]}"; done
crowd="$crowd}}"
for n in $(seq 1 20); do
    curl -sS --max-time "$guard_seconds" -o "$work/crowd$n.body" -w '%{http_code}\n' --data-binary "$crowd" \
        "$preview_url" > "$work/crowd$n.code" 2>&1 &
    crowders+=($!)
done
job='{"id":7,"functions":{"func0":{"printBuffer":[]}}}'
seconds=$(curl -sS --max-time "$guard_seconds" -o "$work/job.body" -w '%{time_total}\n' --data-binary "$job" \
    "http://127.0.0.1:$server_port/OstraServer/Printer1")
[ "$(json_member "$(cat "$work/job.body")" Result)" = "ready" ] || fail "job during previews: $(cat "$work/job.body")"
awk -v s="$seconds" 'BEGIN { exit !(s < 5) }' || fail "the job waited ${seconds}s behind the previews"

for n in $(seq 1 20); do
    wait "${crowders[$((n - 1))]}" || true
    code=$(cat "$work/crowd$n.code")
    case "$code" in
    200) head -c 8 "$work/crowd$n.body" | grep -q PNG || fail "preview $n: 200 without a picture" ;;
    503) grep -q '"Reason":"' "$work/crowd$n.body" || fail "preview $n: 503 without a reason" ;;
    *) fail "preview $n answered $code: $(head -c 200 "$work/crowd$n.body")" ;;
    esac
done
grep -qx 200 "$work"/crowd*.code || fail "no preview of the crowd was drawn"
stop_server
echo "PASS"
