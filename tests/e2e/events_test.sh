#!/usr/bin/env bash
# The event stream of the printers' live state, read with curl: a state set on the emulator (paper
# empty, then back) reaches the stream and the printer list without a job; a job's start and end come
# as job events; the idle printer is asked its status only while a stream listens; streams beyond the
# limit are answered 503.
# Usage: events_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port" $'StatusPollSeconds=1\r\n'
start_server "$work/home"
base="http://127.0.0.1:$server_port"

# status_queries: how many status queries the emulator has answered so far.
status_queries() {
    local before
    before=$(grep -c '^ok counts' "$work/printer.log" || true)
    emulator_command counts
    local deadline=$((SECONDS + guard_seconds))
    while [ "$(grep -c '^ok counts' "$work/printer.log" || true)" -le "$before" ]; do
        [ $SECONDS -lt $deadline ] || fail "the emulator did not answer counts"
        sleep 0.05
    done
    grep '^ok counts' "$work/printer.log" | tail -n 1 | sed -E 's/^ok counts status ([0-9]+).*/\1/'
}

# open_stream NAME: reads the event stream into $work/NAME.events (headers in NAME.headers) in the
# background; sets stream_pid.
open_stream() {
    curl -sS -N --max-time 120 -H 'Origin: http://127.0.0.1:9' -D "$work/$1.headers" "$base/OstraServer/Tessaro/events" \
        > "$work/$1.events" 2>/dev/null &
    stream_pid=$!
    pids+=("$stream_pid")
}

# wait_for_event FILE AFTER_LINE PATTERN: waits for a line after line AFTER_LINE of FILE that matches.
wait_for_event() {
    local file=$1 after=$2 pattern=$3 deadline=$((SECONDS + guard_seconds))
    while [ $SECONDS -lt $deadline ]; do
        if tail -n +$((after + 1)) "$file" | grep -Eq -- "$pattern"; then return 0; fi
        sleep 0.1
    done
    fail "no event matching '$pattern' in $file: $(cat "$file")"
}

# stable_queries SECONDS: the status queries do not change over the time (no stream listens).
stable_queries() {
    local first second
    first=$(status_queries)
    sleep "$1"
    second=$(status_queries)
    [ "$first" = "$second" ] || fail "$2: the idle printer was asked its status ($first, then $second)"
}

# Nobody listens: the idle printer is left alone, several poll intervals long.
stable_queries 3 "without a stream"

# A stream: its head, then the printer's live state without a job.
before=$(status_queries)
open_stream first
wait_for_event "$work/first.events" 0 '^data: \{"printer":"Printer1","state":"online","lastStatus":"No Error"\}'
tr -d '\r' < "$work/first.headers" | grep -qi '^content-type: text/event-stream' || fail "stream type: $(cat "$work/first.headers")"
tr -d '\r' < "$work/first.headers" | grep -qi '^access-control-allow-origin: ' || fail "stream origin: $(cat "$work/first.headers")"
[ "$(status_queries)" -gt "$before" ] || fail "the printer was not asked its status while a stream listens"

# Paper empty on the emulator reaches the stream and the printer list; paper back, and "No Error" again.
while IFS=';' read -r byte status; do
    seen=$(wc -l < "$work/first.events")
    emulator_command "status $byte"
    wait_for_event "$work/first.events" "$seen" "^data: \\{\"printer\":\"Printer1\",\"state\":\"online\",\"lastStatus\":\"$status\"\\}"
    list=$(curl -sS --max-time 10 "$base/OstraServer/Tessaro/printers")
    [ "$(field "$list" "j['printers'][0]['lastStatus']")" = "$status" ] || fail "printer list after $status: $list"
done <<'CASES'
0x80;Paper Empty
0x40;Cover Open
0x00;No Error
CASES

# A job: its start and end, and the printer busy in between.
seen=$(wc -l < "$work/first.events")
answer=$(run_job '{"id":7,"functions":{"f0":{"drawDeviceFont":["x",10,20,"3",1,1,0,false,false,0]},"f1":{"printBuffer":[]}}}')
[ "$(field "$answer" "j['Result']")" = success ] || fail "the job: $answer"
id=$(field "$answer" "j['ResponseID']")
wait_for_event "$work/first.events" "$seen" "^data: \\{\"printer\":\"Printer1\",\"ResponseID\":\"$id\",\"state\":\"done\",\"printed\":1,\"total\":1\\}"
tail -n +$((seen + 1)) "$work/first.events" | grep -q "\"ResponseID\":\"$id\",\"state\":\"printing\"" || fail "no start of the job: $(cat "$work/first.events")"
tail -n +$((seen + 1)) "$work/first.events" | grep -q '"state":"busy"' || fail "the printer was not busy: $(cat "$work/first.events")"

# A run of rows: its progress row by row (three rows: each is another hundredth), then its end.
seen=$(wc -l < "$work/first.events")
answer=$(run_job '{"id":8,"functions":{"f0":{"drawDeviceFont":["{{n}}",10,20,"3",1,1,0,false,false,0]},"f1":{"printBuffer":[]}},"rows":[{"n":"a"},{"n":"b"},{"n":"c"}]}')
[ "$(field "$answer" "j['Result']")" = success ] || fail "the run of rows: $answer"
id=$(field "$answer" "j['ResponseID']")
wait_for_event "$work/first.events" "$seen" "\"ResponseID\":\"$id\",\"state\":\"done\",\"printed\":3,\"total\":3\\}"
got=$(tail -n +$((seen + 1)) "$work/first.events" | grep -o "\"ResponseID\":\"$id\",\"state\":\"[a-z]*\",\"printed\":[0-9]*" | sed 's/.*"state":"\([a-z]*\)","printed":\([0-9]*\)/\1 \2/' | tr '\n' ' ')
[ "$got" = "printing 0 printing 1 printing 2 printing 3 done 3 " ] || fail "the run's progress: $got"

# At most 32 streams: the next one is answered 503, and one closed makes room again.
stream_pids=("$stream_pid")
for n in $(seq 2 32); do
    open_stream "s$n"
    stream_pids+=("$stream_pid")
done
for n in $(seq 2 32); do wait_for_event "$work/s$n.events" 0 '^retry: '; done
code=$(curl -sS -o /dev/null -w '%{http_code}' --max-time 10 "$base/OstraServer/Tessaro/events")
[ "$code" = 503 ] || fail "stream 33 answered $code"
# Other requests are still served beside the streams.
code=$(curl -sS -o /dev/null -w '%{http_code}' --max-time 10 "$base/OstraServer/Tessaro/printers")
[ "$code" = 200 ] || fail "the printer list beside 32 streams answered $code"

# Every stream closed: polling stops.
for pid in "${stream_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
for pid in "${stream_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
deadline=$((SECONDS + guard_seconds))
until [ "$(trace_lines "$work/home" 'event stream closed, 0 open' | wc -l)" -ge 1 ]; do
    [ $SECONDS -lt $deadline ] || fail "the server did not see the streams close"
    sleep 0.1
done
# A poll under way when the last stream closed may still end.
sleep 1.5
stable_queries 3 "after the streams closed"

# A page of another origin in headless Chromium reads the stream through the client (EventSource) and
# shows paper empty set on the emulator while it listens.
browser=$(command -v chromium || true)
if [ -z "$browser" ]; then
    echo "SKIP (the page part): chromium is not installed (scripts/install-deps installs it)"
else
    here=$(cd "$(dirname "$0")" && pwd)
    client_dist="$here/../../clients/js/dist"
    [ -e "$client_dist/index.js" ] || fail "the client is not built in $client_dist (the ctest case e2e.js_client_build builds it)"
    site="$work/site"
    mkdir -p "$site/ostra-client"
    cp "$here/page/events.html" "$site/"
    cp "$client_dist"/*.js "$site/ostra-client/"
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" > "$work/page.log" 2>&1 &
    pids+=("$!")
    page_port=$(wait_for_line "$work/page.log" 'port [0-9]+' | sed -E 's/.* port ([0-9]+).*/\1/')
    opened=$(trace_lines "$work/home" 'event stream [0-9]+ open' | wc -l)
    timeout 120 node "$here/devtools_page.mjs" "$browser" "$work/profile" \
        "http://127.0.0.1:$page_port/events.html?server=$(printf 'http%%3A%%2F%%2F127.0.0.1%%3A%s' "$server_port")&printer=Printer1" \
        > "$work/outcome.txt" 2> "$work/devtools.log" &
    page_pid=$!
    pids+=("$page_pid")
    deadline=$((SECONDS + guard_seconds))
    until [ "$(trace_lines "$work/home" 'event stream [0-9]+ open' | wc -l)" -gt "$opened" ]; do
        [ $SECONDS -lt $deadline ] || fail "the page opened no stream"
        sleep 0.1
    done
    # Once the printer has been asked while the page listens, the page knows "No Error".
    before=$(status_queries)
    until [ "$(status_queries)" -gt "$before" ]; do
        [ $SECONDS -lt $deadline ] || fail "no poll while the page listens"
        sleep 0.2
    done
    emulator_command "status 0x80"
    wait "$page_pid" || fail "the page gave no outcome: $(cat "$work/devtools.log")"
    emulator_command "status 0x00"
    [ "$(cat "$work/outcome.txt")" = "function No Error -> Paper Empty" ] || fail "the page shows: $(cat "$work/outcome.txt")"
fi

stop_server
echo "events test passed"
