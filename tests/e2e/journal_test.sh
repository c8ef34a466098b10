#!/usr/bin/env bash
# kill -9 while jobs are queued: the printer has stopped reading, one job is in hand and three wait.
# Restarted on the same home folder, the server answers each of those jobs "error" saying that it
# stopped (the job in hand that it may have printed), and a job that had finished before the kill is
# not answered again.
# Usage: journal_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"
job() { echo "{\"id\":$1,\"functions\":{\"func0\":{\"printBuffer\":[]}}}"; }
inquire() {
    post /OstraServer/Printer1/checkStatus "{\"RequestID\":0,\"ResponseID\":\"$1\",\"Timeout\":$2}"
}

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
# The first of them is in hand, the other three wait.
deadline=$((SECONDS + guard_seconds))
until curl -sS "http://127.0.0.1:$server_port/OstraServer/Tessaro/printers" | grep -q '"queuedJobs":3'; do
    [ $SECONDS -lt $deadline ] || fail "the first job was not taken"
    sleep 0.05
done

kill -KILL "$server_pid"
wait "$server_pid" 2>/dev/null || true
start_server "$work/home"
grep -q '4 job(s) the last run accepted' "$work/server.log" || fail "the restart did not report the 4 jobs"

for n in 1 2 3 4; do
    id=${ids[$((n - 1))]}
    answer=$(inquire "$id" 5)
    [ "$(json_member "$answer" Result)" = "error" ] || fail "job $n after the restart: $answer"
    [ "$(json_member "$answer" RequestID)" = "$n" ] || fail "job $n answered with another request: $answer"
    echo "$answer" | grep -q '"kind":"stopped"' || fail "job $n: no reason: $answer"
    if [ "$n" -gt 1 ]; then
        echo "$answer" | grep -q '"reason":"the server stopped before the job was printed"' ||
            fail "queued job $n: $answer"
    fi
    # Delivered like any result: asked again, the job is unknown.
    [ "$(json_member "$(inquire "$id" 0)" Result)" = "not found match device" ] || fail "job $n answered twice"
done
[ "$(json_member "$(inquire "$done_id" 0)" Result)" = "not found match device" ] ||
    fail "a job that had finished was answered again"
stop_server
echo "PASS"
