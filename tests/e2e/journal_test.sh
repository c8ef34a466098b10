#!/usr/bin/env bash
# kill -9 while jobs are queued: the printer has stopped reading, one job is in hand and three wait.
# Restarted on the same home folder, the server answers each of those jobs "error": the job in hand
# kind stopped (it may have printed), the queued ones kind cancelled, and a job that had finished before the kill is
# not answered again. With ReprintLostJobs=1 the three that never started are printed after the
# restart and answer "success"; the one in hand still answers "error".
# Usage: journal_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
job() { echo "{\"id\":$1,\"functions\":{\"func0\":{\"printBuffer\":[]}}}"; }
inquire() {
    post /OstraServer/Printer1/checkStatus "{\"RequestID\":0,\"ResponseID\":\"$1\",\"Timeout\":$2}"
}

# kill_with_jobs_queued HOME: on a new server on HOME, a job that prints (its id in done_id), then four
# jobs while the printer reads nothing (their ids in ids), the first in hand; then kill -9.
kill_with_jobs_queued() {
    start_server "$1"
    answer=$(post /OstraServer/Printer1 "$(job 10)")
    done_id=$(json_member "$answer" ResponseID)
    [ "$(json_member "$(inquire "$done_id" 30)" Result)" = "success" ] || fail "the first job did not print"
    emulator_command pause
    wait_for_line "$work/printer.log" '^ok pause' > /dev/null
    ids=()
    for n in 1 2 3 4; do
        answer=$(post /OstraServer/Printer1 "$(job $n)")
        [ "$(json_member "$answer" Result)" = "ready" ] || fail "job $n not accepted: $answer"
        ids+=("$(json_member "$answer" ResponseID)")
    done
    local deadline=$((SECONDS + guard_seconds))
    until curl -sS "http://127.0.0.1:$server_port/OstraServer/Tessaro/printers" | grep -q '"queuedJobs":3'; do
        [ $SECONDS -lt $deadline ] || fail "the first job was not taken"
        sleep 0.05
    done
    kill -KILL "$server_pid"
    wait "$server_pid" 2>/dev/null || true
}

write_home "$work/home" "$emulator_port"
kill_with_jobs_queued "$work/home"
start_server "$work/home"
grep -q '4 job(s) the last run accepted' "$work/server.log" || fail "the restart did not report the 4 jobs"

for n in 1 2 3 4; do
    id=${ids[$((n - 1))]}
    answer=$(inquire "$id" 5)
    [ "$(json_member "$answer" Result)" = "error" ] || fail "job $n after the restart: $answer"
    [ "$(json_member "$answer" RequestID)" = "$n" ] || fail "job $n answered with another request: $answer"
    # The job in hand may have printed; the queued ones were cancelled before anything was sent.
    if [ "$n" -eq 1 ]; then
        echo "$answer" | grep -q '"kind":"stopped"' || fail "job $n: no reason: $answer"
    else
        echo "$answer" | grep -q '"kind":"cancelled","reason":"the server stopped before the job was printed"' ||
            fail "queued job $n: $answer"
    fi
    # Delivered like any result: asked again, the job is unknown.
    [ "$(json_member "$(inquire "$id" 0)" Result)" = "not found match device" ] || fail "job $n answered twice"
done
[ "$(json_member "$(inquire "$done_id" 0)" Result)" = "not found match device" ] ||
    fail "a job that had finished was answered again"
stop_server

# Printed again: the printer reads again before the restart.
emulator_command resume
write_home "$work/reprint" "$emulator_port" $'ReprintLostJobs=1\r\n'
kill_with_jobs_queued "$work/reprint"
emulator_command resume
start_server "$work/reprint"
grep -q '3 job(s) the last run accepted and did not start are queued again' "$work/server.log" ||
    fail "the restart did not print the 3 jobs again"
answer=$(inquire "${ids[0]}" 30)
echo "$answer" | grep -q '"Result":"error".*"kind":"stopped"' || fail "the job in hand after the restart: $answer"
for n in 2 3 4; do
    answer=$(inquire "${ids[$((n - 1))]}" 30)
    [ "$(json_member "$answer" Result)" = "success" ] || fail "job $n printed again: $answer"
    [ "$(json_member "$answer" RequestID)" = "$n" ] || fail "job $n answered with another request: $answer"
done
# Their bodies go once they are printed.
[ -z "$(ls -A "$work/reprint/jobs")" ] || fail "bodies left: $(ls "$work/reprint/jobs")"
stop_server
echo "PASS"
