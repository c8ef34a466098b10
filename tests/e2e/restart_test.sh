#!/usr/bin/env bash
# The printer goes away in the middle of a job: the job's result is "error" (the server neither hangs
# nor reports success), and once the printer is back on the same port the next job prints whole and
# reports "success".
# Usage: restart_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
port=$emulator_port
write_home "$work/home" "$port"
start_server "$work/home"

job='{"id":7,"functions":{"func0":{"drawDeviceFont":["Hello",10,20,"3",1,1,0,"TRUE","false",1]},"func1":{"printBuffer":[]}}}'
inquire() {
    post /OstraServer/Printer1/checkStatus "{\"RequestID\":7,\"ResponseID\":\"$1\",\"Timeout\":$2}"
}

# The printer stops reading and answering: the job is accepted and not reported printed. The inquiry
# looks at once (a time-out of 0); the job is still under way ("timeout"), or, when a busy machine ran
# this script late, the server has already given up on the silent printer ("error").
emulator_command pause
wait_for_line "$work/printer.log" '^ok pause' > /dev/null
answer=$(post /OstraServer/Printer1 "$job")
id=$(json_member "$answer" ResponseID)
[ "$(json_member "$answer" Result)" = "ready" ] || fail "job not accepted: $answer"
result=$(json_member "$(inquire "$id" 0)" Result)
[ "$result" = "timeout" ] || [ "$result" = "error" ] || fail "a job for a silent printer reported $result"

# The printer dies.
kill -KILL "$emulator_pid"
wait "$emulator_pid" 2>/dev/null || true
result=$(json_member "$(inquire "$id" 60)" Result)
[ "$result" = "error" ] || fail "a job whose printer died reported $result"

# The printer is back on the same port: the next job prints and succeeds.
rm -f "$work/printer.bin"
start_emulator printer "$port"
answer=$(post /OstraServer/Printer1 "$job")
id=$(json_member "$answer" ResponseID)
result=$(json_member "$(inquire "$id" 60)" Result)
[ "$result" = "success" ] || fail "the job after the printer came back reported $result"
expect_printed "$work/printer.bin" "$(dirname "$0")/hello-label.bin"
stop_server
echo "PASS"
