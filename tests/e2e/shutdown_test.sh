#!/usr/bin/env bash
# SIGTERM while clients wait: the printer has stopped reading, one job is in hand and two are queued,
# and an inquiry waits for each. Every inquiry is answered "error" before the server closes, and the
# server still ends with exit code 0.
# Usage: shutdown_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"
emulator_command pause
wait_for_line "$work/printer.log" '^ok pause' > /dev/null

ids=()
for n in 1 2 3; do
    answer=$(post /OstraServer/Printer1 "{\"id\":$n,\"functions\":{\"func0\":{\"printBuffer\":[]}}}")
    [ "$(json_member "$answer" Result)" = "ready" ] || fail "job $n not accepted: $answer"
    ids+=("$(json_member "$answer" ResponseID)")
done
inquirers=()
for n in 1 2 3; do
    post /OstraServer/Printer1/checkStatus "{\"RequestID\":$n,\"ResponseID\":\"${ids[$((n - 1))]}\",\"Timeout\":60}" \
        > "$work/inquiry$n.txt" 2>&1 &
    inquirers+=($!)
done
# All three wait at the server (the trace names each registration) before the stop comes.
deadline=$((SECONDS + guard_seconds))
while [ "$(cat "$work"/home/Log/*.log 2>/dev/null | grep -c 'CInquiryManager::RegisterInquiry')" -lt 3 ]; do
    [ $SECONDS -lt $deadline ] || fail "the inquiries did not reach the server"
    sleep 0.05
done

stop_server
for n in 1 2 3; do
    wait "${inquirers[$((n - 1))]}" || true
    answer=$(cat "$work/inquiry$n.txt")
    [ "$(json_member "$answer" Result)" = "error" ] || fail "inquiry $n at shutdown got: $answer"
    [ "$(json_member "$answer" ResponseID)" = "${ids[$((n - 1))]}" ] || fail "inquiry $n answered for another job: $answer"
done
echo "PASS"
