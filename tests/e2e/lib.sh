# Shared helpers of the end-to-end tests: each test starts the real programs as processes in a
# temporary folder, talks to them over 127.0.0.1 only, and stops what it started, by process id.
# Sourced by the tests; expects SERVER and EMULATOR (paths of the two programs) to be set.
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/ostra-e2e.XXXXXX")
pids=()
# A guard against a hang, far beyond any expected wait; not a measure of speed.
guard_seconds=60

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -e "$log" ] || continue
        echo "--- $log" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}

# wait_for_line FILE PATTERN: waits until a line of FILE matches the extended regular expression;
# prints that line.
wait_for_line() {
    local file=$1 pattern=$2 deadline=$((SECONDS + guard_seconds))
    while [ $SECONDS -lt $deadline ]; do
        if [ -e "$file" ] && grep -Eq -- "$pattern" "$file"; then
            grep -E -m1 -- "$pattern" "$file"
            return 0
        fi
        sleep 0.05
    done
    fail "no line matching '$pattern' in $file"
}

# start_emulator NAME [PORT [OPTIONS...]]: starts an emulator whose commands come from the fifo
# $work/NAME.in and whose record is $work/NAME.bin, with further emulator options (--read-rate 500);
# sets emulator_pid and emulator_port.
start_emulator() {
    local name=$1 port=${2:-0}
    shift $(($# < 2 ? $# : 2))
    [ -p "$work/$name.in" ] || mkfifo "$work/$name.in"
    : > "$work/$name.log"
    "$EMULATOR" --listen "127.0.0.1:$port" --record "$work/$name.bin" "$@" < "$work/$name.in" > "$work/$name.log" 2>&1 &
    emulator_pid=$!
    pids+=("$emulator_pid")
    # Holding the fifo open keeps the emulator's input from reaching its end between commands.
    exec {emulator_input}> "$work/$name.in"
    emulator_port=$(wait_for_line "$work/$name.log" 'listening on 127\.0\.0\.1:[0-9]+' | sed 's/.*://')
}

# emulator_command TEXT: sends one command line to the last emulator started.
emulator_command() {
    echo "$1" >&"$emulator_input"
}

# write_home HOME PRINTER_PORT [EXTRA_SETTINGS]: a home folder whose tessaro.ini lets the system pick
# the server's port and names Printer1 on the emulator.
write_home() {
    local home=$1 printer_port=$2 extra=${3:-}
    mkdir -p "$home"
    printf '[Tessaro]\r\nListenPort=0\r\nDeviceLog=1\r\n%s[Printer1]\r\nPrinterType=1\r\nPhysical=VL-420\r\nPortType=1\r\nPortName=127.0.0.1:%s\r\n' \
        "$extra" "$printer_port" > "$home/tessaro.ini"
}

# start_server HOME: starts ostra-server headless on HOME; sets server_pid and server_port.
start_server() {
    local home=$1
    "$SERVER" --home "$home" --headless > "$work/server.log" 2>&1 &
    server_pid=$!
    pids+=("$server_pid")
    server_port=$(wait_for_line "$work/server.log" 'listening on port [0-9]+' | sed -E 's/.*listening on port ([0-9]+).*/\1/')
}

# stop_server: SIGTERM, then the exit code must be 0.
stop_server() {
    kill -TERM "$server_pid"
    local code=0
    wait "$server_pid" || code=$?
    [ "$code" -eq 0 ] || fail "server ended with $code after SIGTERM"
}

# post PATH BODY [CURL OPTIONS...]: POSTs BODY to the server and prints the answer's body.
post() {
    local path=$1 body=$2
    shift 2
    curl -sS --max-time "$guard_seconds" -H 'Content-Type: text/plain' --data-binary "$body" "$@" \
        "http://127.0.0.1:$server_port$path"
}

# slow_label FILE: writes a label of about 2 000 bytes (fifty text lines and the print line) to FILE,
# which a printer reading 500 bytes a second takes about four seconds to read.
slow_label() {
    local n
    for n in $(seq -w 1 50); do printf "T10,%s0,0,3,1,1,N,'Slow label line %s'\r\n" "$n" "$n"; done > "$1"
    printf 'P1,1\r\n' >> "$1"
}

# data_job ID FILE: a job that sends the bytes of FILE as they are (the hexadecimal data form).
data_job() {
    printf '{"id":%s,"mode":2,"data":"%s"}' "$1" "$(od -An -v -tx1 "$2" | tr -d ' \n')"
}

# trace_lines HOME PATTERN: the lines of the server's trace in HOME (DeviceLog=1) matching the extended
# regular expression.
trace_lines() {
    cat "$1"/Log/*.log 2>/dev/null | grep -E -- "$2" || true
}

# wait_for_inquiries HOME COUNT: waits until the server on HOME has registered COUNT status inquiries.
wait_for_inquiries() {
    local deadline=$((SECONDS + guard_seconds))
    while [ "$(trace_lines "$1" 'CInquiryManager::RegisterInquiry' | wc -l)" -lt "$2" ]; do
        [ $SECONDS -lt $deadline ] || fail "the inquiries did not reach the server"
        sleep 0.05
    done
}

# run_job BODY: posts the job to Printer1 and prints the final answer.
run_job() {
    local answer id
    answer=$(post /OstraServer/Printer1 "$1")
    id=$(json_member "$answer" ResponseID)
    [ -n "$id" ] && [ "$(json_member "$answer" Result)" = ready ] || { echo "$answer"; return; }
    post /OstraServer/Printer1/checkStatus "{\"RequestID\":1,\"ResponseID\":\"$id\",\"Timeout\":60}"
}

# field JSON PATH: a value read from JSON by a Python expression on "j".
field() {
    python3 -c 'import json, sys; j = json.loads(sys.argv[1]); print(eval(sys.argv[2]))' "$1" "$2"
}

# json_member JSON NAME: the value of a top-level string or number member.
json_member() {
    echo "$1" | sed -nE "s/.*\"$2\":\"?([^\",}]*)\"?.*/\1/p"
}

# printed FILE: the bytes the emulator recorded, without the single zero bytes the network port sends
# now and then to see whether the printer is still there.
printed() {
    tr -d '\000' < "$1"
}

# wait_for_printed FILE BYTES: waits until the emulator has recorded BYTES bytes besides those probes.
wait_for_printed() {
    local file=$1 size=$2 deadline=$((SECONDS + guard_seconds))
    while [ $SECONDS -lt $deadline ]; do
        if [ -e "$file" ] && [ "$(printed "$file" | wc -c)" -ge "$size" ]; then return 0; fi
        sleep 0.05
    done
    fail "$file did not reach $size bytes"
}

# expect_printed FILE EXPECTED_FILE: the emulator received exactly the expected bytes.
expect_printed() {
    wait_for_printed "$1" "$(stat -c %s "$2")"
    printed "$1" | cmp - "$2" || fail "the emulator received other bytes: $(od -c "$1" | head -20)"
}
