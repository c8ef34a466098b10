#!/usr/bin/env bash
# Intake of the running server with its trace off and on, against nginx, in one run: 500-byte jobs
# (mode 3: parsed and refused, so no printer queue fills) under http_load with 2 threads x 50
# connections, SECONDS (default 20) per server, mode and round, in two modes: one request per
# connection ("close"), and requests one after another on persistent connections ("keep-alive", nginx
# keeping its connections too). ROUNDS (default 3) repeats ours with DeviceLog=0, ours with DeviceLog=1
# and nginx in turn, so a busy moment of a shared machine weighs on all alike; the figures are the means
# of the rounds. Then a 4 MB job, 20 times: the
# delay from its last byte to "ready", with each trace setting. Last, jobs that are accepted (so each is
# journaled and printed on the emulator): ACCEPTED_SECONDS (default 5) per server and round, each run
# waiting until the printer has worked through its queue before the next begins.
# BEFORE=DIR adds the same server built elsewhere (DIR/app/ostra-server of a Release build, for example
# of an earlier commit) to every round and to the 4 MB job, for before/after figures in one run.
# Release build in build/bench; nginx is installed for the comparison only. Everything runs on
# 127.0.0.1; servers are pinned to CPU 0, load to CPU 1.
# Usage: [ROUNDS=N] [BEFORE=DIR] bench/intake-bench.sh [SECONDS]
set -euo pipefail

seconds="${1:-20}"
rounds="${ROUNDS:-3}"
source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"
nginx_port=18592
build_release ostra-server label-printer-emulator server_bench http_load

taskset -c 1 "$build/tools/label-printer-emulator" --listen 127.0.0.1:0 --record "$work/printed.bin" \
    < /dev/null > "$work/emulator.log" 2>&1 &
pids+=($!)
emulator_port="$(wait_line "$work/emulator.log" 'listening on' | sed 's/.*://')"

# The servers to measure: name, program, port, DeviceLog.
servers=("log0 $build/app/ostra-server 18590 0" "log1 $build/app/ostra-server 18591 1")
if [ -n "${BEFORE:-}" ]; then
    servers+=("before_log0 $BEFORE/app/ostra-server 18593 0" "before_log1 $BEFORE/app/ostra-server 18594 1")
fi
for entry in "${servers[@]}"; do
    read -r name program port log <<<"$entry"
    mkdir -p "$work/$name"
    cat > "$work/$name/tessaro.ini" <<INI
[Tessaro]
ListenPort=$port
DeviceLog=$log
[Printer1]
PrinterType=1
Physical=VL-420
PortType=1
PortName=127.0.0.1:$emulator_port
INI
    taskset -c 0 "$program" --home "$work/$name" --headless 2> "$work/$name.err" &
    pids+=($!)
    "$build/bench/server_bench" "$port" first
done

source "$root/bench/nginx-yardstick.sh"
install_nginx
write_nginx_conf "$work/nginx" "$nginx_port" '{"RequestID":1,"ResponseID":"ABCDEFGH","Result":"invalid json data"}'
taskset -c 0 nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
"$build/bench/server_bench" "$nginx_port" first 2>/dev/null || true

prefix='{"id":1,"mode":3,"functions":{"func0":{"directDrawText":["'
suffix='"]}}}'
printf '%s%s%s' "$prefix" "$(head -c $((500 - ${#prefix} - ${#suffix})) /dev/zero | tr '\0' A)" "$suffix" \
    > "$work/job.json"
accepted_prefix='{"id":1,"functions":{"func0":{"directDrawText":["'
printf '%s%s%s' "$accepted_prefix" \
    "$(head -c $((500 - ${#accepted_prefix} - ${#suffix})) /dev/zero | tr '\0' A)" "$suffix" > "$work/accepted.json"
load() {  # NAME PORT [BODY_FILE SECONDS KEEP_ALIVE]: one load run, its figures kept under NAME
    local line
    line="$(taskset -c 1 "$build/bench/http_load" --port "$2" --path /OstraServer/Printer1 \
        --body-file "${3:-$work/job.json}" --threads 2 --connections 50 --seconds "${4:-$seconds}" \
        --keep-alive "${5:-0}")"
    echo "$1: $line"
    echo "$line" >> "$work/$1.txt"
}
drained() {  # PORT: waits until the printer's queue is empty (at most ten minutes)
    for _ in $(seq 6000); do
        curl -s "http://127.0.0.1:$1/OstraServer/Tessaro/printers" | grep -q '"queuedJobs":0' && return 0
        sleep 0.1
    done
    echo "the queue of port $1 did not empty" >&2
    return 1
}
for round in $(seq "$rounds"); do
    echo "== round $round of $rounds, $seconds s each"
    for entry in "${servers[@]}"; do
        read -r name program port log <<<"$entry"
        load "$name" "$port"
        load "kept_$name" "$port" "$work/job.json" "$seconds" 1
    done
    load nginx "$nginx_port"
    load kept_nginx "$nginx_port" "$work/job.json" "$seconds" 1
done

echo "== a 4 MB job, 20 times: last byte to \"ready\""
for entry in "${servers[@]}"; do
    read -r name program port log <<<"$entry"
    echo "$name: $("$build/bench/server_bench" "$port" bigjob 4194304 20)"
done

accepted_seconds="${ACCEPTED_SECONDS:-5}"
for round in $(seq "$rounds"); do
    echo "== accepted jobs, round $round of $rounds, $accepted_seconds s each"
    for entry in "${servers[@]}"; do
        read -r name program port log <<<"$entry"
        load "accepted_$name" "$port" "$work/accepted.json" "$accepted_seconds"
        drained "$port"
    done
done

mean() {  # NAME: the mean requests/s over the rounds
    grep '^answers' "$work/$1.txt" | awk '{ for (i = 1; i < NF; ++i) if ($i == "requests/s") { t += $(i + 1); n++ } }
        END { printf "%.0f\n", t / n }'
}
for mode in close kept; do
    prefix="" title="one request per connection"
    if [ "$mode" = kept ]; then prefix="kept_" title="persistent connections"; fi
    echo "== means of $rounds round(s), $title"
    nginx_rps="$(mean "${prefix}nginx")"
    printf '%-12s %12s %10s\n' server requests/s "x nginx"
    printf '%-12s %12s %10s\n' nginx "$nginx_rps" 1.00
    for entry in "${servers[@]}"; do
        read -r name program port log <<<"$entry"
        rps="$(mean "$prefix$name")"
        awk -v n="$name" -v o="$rps" -v t="$nginx_rps" 'BEGIN { printf "%-12s %12.0f %10.2f\n", n, o, o / t }'
        eval "rps_${mode}_$name=$rps"
    done
    awk -v a="$(eval echo "\$rps_${mode}_log0")" -v b="$(eval echo "\$rps_${mode}_log1")" \
        'BEGIN { printf "trace cost (1 - log1 / log0): %.0f %%\n", 100 * (1 - b / a) }'
done
echo "goals, persistent connections: log0 >= 0.75 x nginx, log1 >= 0.60 x nginx"
echo "== accepted jobs (journaled), means of $rounds round(s)"
printf '%-12s %12s\n' server requests/s
for entry in "${servers[@]}"; do
    read -r name program port log <<<"$entry"
    printf '%-12s %12s\n' "$name" "$(mean "accepted_$name")"
done
