#!/usr/bin/env bash
# The job resource, end to end on an emulator that reads slowly: the progress of a queued, a printing
# and a finished job; a queued job cancelled; a run cancelled half-way stops within one label and its
# count is the emulator's; paper running out during a run fails it before the row it could not print,
# with the count; unknown jobs and ended jobs are refused; reading the progress leaves the result to the
# status inquiry.
# Usage: progress_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

# About 80 bytes a label: some fifty labels a second.
start_emulator printer 0 --read-rate 4000
write_home "$work/home" "$emulator_port"
start_server "$work/home"
record="$work/printer.bin"
base="http://127.0.0.1:$server_port"

# print_lines: the print lines the emulator has recorded so far.
print_lines() {
    printed "$record" | tr -d '\r' | grep -c '^P' || true
}

# request METHOD PATH: the answer's HTTP status and body, on one line each.
request() {
    curl -sS --max-time "$guard_seconds" -X "$1" -w '\n%{http_code}' "$base$2" | tac
}

# progress ID: the job's progress answer.
progress() {
    curl -sS --max-time "$guard_seconds" "$base/OstraServer/Printer1/jobs/$1"
}

# wait_until ID EXPRESSION: waits until the Python expression holds on the job's progress "j".
wait_until() {
    local deadline=$((SECONDS + guard_seconds)) answer
    while [ $SECONDS -lt $deadline ]; do
        answer=$(progress "$1")
        [ "$(field "$answer" "$2")" = True ] && return 0
        sleep 0.05
    done
    fail "job $1 never reached $2: $answer"
}

# final ID: the final answer of the job, from the status inquiry.
final() {
    post /OstraServer/Printer1/checkStatus "{\"RequestID\":1,\"ResponseID\":\"$1\",\"Timeout\":60}"
}

# submit BODY: posts the job and prints its ResponseID.
submit() {
    local answer
    answer=$(post /OstraServer/Printer1 "$1")
    [ "$(json_member "$answer" Result)" = ready ] || fail "job not accepted: $answer"
    json_member "$answer" ResponseID
}

rows=$(python3 -c 'import json; print(json.dumps([{"name": "Parcel %d" % i} for i in range(1000)]))')
run_job_body() {
    echo "{\"id\":$1,\"functions\":{\"f0\":{\"drawDeviceFont\":[\"{{name}}\",10,20,\"3\",1,1,0,false,false,0]},\"f1\":{\"printBuffer\":[]}},\"rows\":$rows}"
}
single_label='{"id":9,"functions":{"f0":{"drawDeviceFont":["single",10,20,"3",1,1,0,false,false,0]},"f1":{"printBuffer":[]}}}'

# A run, a job and a short run queued behind it.
run=$(submit "$(run_job_body 1)")
queued=$(submit "$single_label")
short=$(submit '{"id":3,"functions":{"f0":{"drawDeviceFont":["{{n}}",10,20,"3",1,1,0,false,false,0]},"f1":{"printBuffer":[]}},"rows":[{"n":"a"},{"n":"b"},{"n":"c"}]}')
wait_until "$run" "j['State'] == 'printing' and j['Printed'] > 0 and j['Total'] == 1000"
[ "$(field "$(progress "$queued")" "(j['State'], j['Printed'], 'Total' in j)")" = "('queued', 0, False)" ] ||
    fail "progress of a queued job: $(progress "$queued")"

# The queued job is dropped; its inquiry hears "cancelled"; it is not cancelled twice.
answer=$(request DELETE "/OstraServer/Printer1/jobs/$queued")
[ "$(echo "$answer" | head -1)" = 200 ] && [ "$(field "$(echo "$answer" | tail -1)" "j['State']")" = cancelled ] ||
    fail "DELETE of a queued job: $answer"
[ "$(request DELETE "/tessaro/Printer1/jobs/$queued" | head -1)" = 409 ] || fail "a cancelled job cancelled again"
answer=$(final "$queued")
[ "$(field "$answer" "(j['Result'], j['Printed'], j['Failure']['kind'])")" = "('cancelled', 0, 'cancelled')" ] ||
    fail "final answer of a dropped job: $answer"

# Half-way through, the run is cancelled: it stops within one label of the cancel, before its next row.
wait_until "$run" "j['Printed'] >= 200"
answer=$(request DELETE "/OstraBrowser/Printer1/jobs/$run")
[ "$(echo "$answer" | head -1)" = 202 ] || fail "DELETE of a running run: $answer"
at_cancel=$(field "$(echo "$answer" | tail -1)" "j['Printed']")
wait_until "$run" "j['State'] == 'cancelled'"
[ "$(request DELETE "/OstraServer/Printer1/jobs/$run" | head -1)" = 409 ] || fail "an ended run cancelled again"
# Reading the progress twice leaves the final answer to the inquiry.
progress "$run" > /dev/null
answer=$(final "$run")
[ "$(field "$answer" "(j['Result'], j['Failure']['kind'], j['Failure']['row'] == j['Printed'])")" = "('cancelled', 'cancelled', True)" ] ||
    fail "final answer of a cancelled run: $answer"
count=$(field "$answer" "j['Printed']")
[ "$count" -lt 1000 ] && [ "$count" -le $((at_cancel + 2)) ] ||
    fail "the run printed $count labels after a cancel at $at_cancel"

# The short run after it prints its three labels; so the emulator holds exactly the run's and those.
wait_until "$short" "j['State'] == 'done'"
[ "$(field "$(progress "$short")" "(j['Printed'], j['Total'])")" = "(3, 3)" ] ||
    fail "progress of a finished run: $(progress "$short")"
[ "$(field "$(final "$short")" "j['Result']")" = success ] || fail "the short run's final answer"
[ "$(print_lines)" = $((count + 3)) ] || fail "the emulator recorded $(print_lines) labels, the server said $count + 3"

# A job without rows counts its label once the printer confirmed it, at its end.
single=$(submit "$single_label")
wait_until "$single" "j['State'] == 'done'"
[ "$(field "$(progress "$single")" "(j['Printed'], 'Total' in j)")" = "(1, False)" ] ||
    fail "progress of a finished job without rows: $(progress "$single")"
# (The inquiry's answer ends with CR LF.)
answer=$(final "$single" | tr -d '\r')
[ "$answer" = "{\"RequestID\":9,\"ResponseID\":\"$single\",\"Result\":\"success\"}" ] ||
    fail "the final answer of a job without rows changed: $answer"

# Paper runs out during a run: the run fails before the row it could not print, with the count.
before=$(print_lines)
paper=$(submit "$(run_job_body 4)")
wait_until "$paper" "j['Printed'] >= 50"
emulator_command "status 0x80"
answer=$(final "$paper")
emulator_command "status 0x00"
[ "$(field "$answer" "(j['Result'], j['Failure']['kind'], j['Failure']['reason'], j['Failure']['row'] == j['Printed'])")" = "('error', 'status', 'Paper Empty', True)" ] ||
    fail "final answer of a run out of paper: $answer"
[ "$(print_lines)" = $((before + $(field "$answer" "j['Printed']"))) ] ||
    fail "the emulator recorded $(($(print_lines) - before)) labels of the run out of paper: $answer"

# Unknown jobs, a fetched result and paths that name no job.
while read -r method path status; do
    answer=$(request "$method" "$path")
    [ "$(echo "$answer" | head -1)" = "$status" ] || fail "$method $path: $answer"
done <<CASES
GET /OstraServer/Printer1/jobs/NoSuchJob 404
DELETE /OstraServer/Printer1/jobs/NoSuchJob 404
GET /OstraServer/Printer1/jobs/$single 404
DELETE /OstraServer/Printer2/jobs/$paper 404
DELETE /OstraServer/Printer1/$paper 500
CASES
[ "$(field "$(request GET /OstraServer/Printer1/jobs/NoSuchJob | tail -1)" "j['Result']")" = "not found match device" ] ||
    fail "the 404 of an unknown job is not JSON"

# A page's preflight may ask to DELETE.
curl -sS -i -X OPTIONS -H 'Origin: http://shop.test' -H 'Access-Control-Request-Method: DELETE' \
    "$base/OstraServer/Printer1/jobs/x" | tr -d '\r' | grep -q '^Access-Control-Allow-Methods: .*DELETE' ||
    fail "the preflight does not allow DELETE"
stop_server
echo "PASS"
