#!/usr/bin/env bash
# SIGTERM while clients wait, in two cases. A slow printer (500 bytes a second) is in the middle of a label
# when the signal comes: that job finishes and its inquiry gets its real word, "success", and the label
# arrives once and whole, while the job queued behind it, never started, is answered "error" with the
# reason that the server stopped. A printer that has stopped reading, with three jobs sent: every inquiry
# is answered "error" before the server closes, the queued ones with that same reason. The server ends
# with exit code 0 both times.
# Usage: shutdown_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

# post_jobs JOB...: posts each job to Printer1 and starts an inquiry for it; sets ids and inquirers.
post_jobs() {
    local n=0 job answer
    ids=()
    inquirers=()
    for job in "$@"; do
        n=$((n + 1))
        answer=$(post /OstraServer/Printer1 "$job")
        [ "$(json_member "$answer" Result)" = "ready" ] || fail "job $n not accepted: $answer"
        ids+=("$(json_member "$answer" ResponseID)")
    done
    for n in $(seq 1 $#); do
        post /OstraServer/Printer1/checkStatus "{\"RequestID\":$n,\"ResponseID\":\"${ids[$((n - 1))]}\",\"Timeout\":60}" \
            > "$work/inquiry$n.txt" 2>&1 &
        inquirers+=($!)
    done
}

# inquiry_answer N: waits for the answer of inquiry N and prints it; it must name its own job.
inquiry_answer() {
    local answer
    wait "${inquirers[$(($1 - 1))]}" || true
    answer=$(cat "$work/inquiry$1.txt")
    [ "$(json_member "$answer" ResponseID)" = "${ids[$(($1 - 1))]}" ] || fail "inquiry $1 answered for another job: $answer"
    echo "$answer"
}

# expect_stopped_before_printing N: inquiry N says its job never started because the server stopped.
expect_stopped_before_printing() {
    local answer
    answer=$(inquiry_answer "$1")
    [ "$(json_member "$answer" Result)" = "error" ] || fail "inquiry $1 at shutdown got: $answer"
    [ "$(json_member "$answer" kind)" = "cancelled" ] || fail "inquiry $1 has no cancelled failure: $answer"
    echo "$answer" | grep -q 'the server stopped before the job was printed' || fail "inquiry $1 gives no reason: $answer"
}

# --- A slow printer in the middle of a label --------------------------------------------------------
start_emulator slow 0 --read-rate 500
write_home "$work/slowhome" "$emulator_port"
start_server "$work/slowhome"
slow_label "$work/slow-label.bin"
post_jobs "$(data_job 1 "$work/slow-label.bin")" '{"id":2,"functions":{"func0":{"printBuffer":[]}}}'
wait_for_inquiries "$work/slowhome" 2
wait_for_printed "$work/slow.bin" 200
stop_server
answer=$(inquiry_answer 1)
[ "$(json_member "$answer" Result)" = "success" ] || fail "the job being sent at SIGTERM got: $answer"
expect_stopped_before_printing 2
printed "$work/slow.bin" | cmp - "$work/slow-label.bin" || fail "the label did not arrive once and whole: $(printed "$work/slow.bin" | od -c | tail -5)"

# --- A printer that has stopped reading -------------------------------------------------------------
start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"
emulator_command pause
wait_for_line "$work/printer.log" '^ok pause' > /dev/null
post_jobs '{"id":1,"functions":{"func0":{"printBuffer":[]}}}' '{"id":2,"functions":{"func0":{"printBuffer":[]}}}' \
    '{"id":3,"functions":{"func0":{"printBuffer":[]}}}'
# All three wait at the server (the trace names each registration) before the stop comes.
wait_for_inquiries "$work/home" 3
stop_server
for n in 1 2 3; do
    answer=$(inquiry_answer "$n")
    [ "$(json_member "$answer" Result)" = "error" ] || fail "inquiry $n at shutdown got: $answer"
    # A job that tried the printer says what the printer did, not that the server stopped.
    if [ "$(json_member "$answer" kind)" = "cancelled" ]; then expect_stopped_before_printing "$n"; fi
done
echo "PASS"
