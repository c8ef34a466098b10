#!/usr/bin/env bash
# Runs the HTTP framework and nginx under the same load on 127.0.0.1 and prints their figures side by
# side: our server (a handler that answers a small JSON) and nginx (Debian's package, installed here
# for this comparison only; one worker, "return 200" of the same JSON), each for SECONDS (default 20)
# under http_load with 2 threads x 50 connections, one request per connection (KEEP_ALIVE=1: requests
# one after another on persistent connections).
# The servers run on CPU 0 and the load on CPU 1. Then, for our server alone: the delay from the last
# byte of a 4 MB POST body to its answer, and the CPU the idle server uses over IDLE (default 60) s.
# ROUNDS (default 1) repeats the pair, ours then nginx; the side-by-side figures are the means of the
# rounds, so a busy moment of a shared machine weighs on both alike.
# Usage: [ROUNDS=N] [KEEP_ALIVE=1] bench/compare-nginx.sh [SECONDS] [IDLE]
set -euo pipefail

seconds="${1:-20}"
idle="${2:-60}"
source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"
ours_port=18481
nginx_port=18482
json='{"RequestID":"1","ResponseID":"ABCDEFGH","Result":"ready"}'
build_release http_load http_bench_server
load="$build/bench/http_load"
server="$build/bench/http_bench_server"

source "$root/bench/nginx-yardstick.sh"
# Only for this comparison.
install_nginx

wait_port() {
    for _ in $(seq 100); do
        if (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "nothing listens on $1" >&2
    return 1
}

run_load() {
    taskset -c 1 "$load" --port "$1" --threads 2 --connections 50 --seconds "$seconds" \
        --keep-alive "${KEEP_ALIVE:-0}"
}

write_nginx_conf "$work/nginx" "$nginx_port" "$json"

run_server() {  # name port command...: runs the server on CPU 0 under load, prints the load's figures
    local name="$1" port="$2"
    shift 2
    taskset -c 0 "$@" >/dev/null &
    local pid=$!
    pids+=("$pid")
    wait_port "$port"
    run_load "$port" | tee -a "$work/$name.txt"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

for round in $(seq "${ROUNDS:-1}"); do
    echo "== round $round: ours ($seconds s)"
    run_server ours "$ours_port" "$server" "$ours_port"
    echo "== round $round: nginx ($seconds s)"
    run_server nginx "$nginx_port" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf"
done

echo "== ours: 4 MB POST bodies, idle CPU over $idle s"
taskset -c 0 "$server" "$ours_port" >/dev/null &
pids+=($!)
ours_pid=$!
wait_port "$ours_port"
taskset -c 1 "$load" --port "$ours_port" --post-bytes 4194304 --repeat 20
cpu_ns() {  # run time of every thread of the process, in nanoseconds
    cat /proc/"$1"/task/*/schedstat | awk '{ total += $1 } END { printf "%d\n", total }'
}
before="$(cpu_ns "$ours_pid")"
sleep "$idle"
after="$(cpu_ns "$ours_pid")"
awk -v b="$before" -v a="$after" -v s="$idle" 'BEGIN { printf "idle CPU: %.4f %% of one core\n", (a - b) / (s * 1e9) * 100 }'

echo "== side by side (means of ${ROUNDS:-1} round(s))"
mean() {  # the mean of a word's values over the rounds of one server
    grep '^answers' "$work/$1.txt" | awk -v key="$2" '{ for (i = 1; i < NF; ++i) if ($i == key) { t += $(i + 1); n++ } }
        END { printf "%.3f\n", t / n }'
}
ours_rps="$(mean ours requests/s)"; theirs_rps="$(mean nginx requests/s)"
ours_p50="$(mean ours p50_ms)"; theirs_p50="$(mean nginx p50_ms)"
ours_p99="$(mean ours p99_ms)"; theirs_p99="$(mean nginx p99_ms)"
printf '%-12s %12s %12s %8s\n' "" ours nginx ratio
awk -v o="$ours_rps" -v t="$theirs_rps" 'BEGIN { printf "%-12s %12.0f %12.0f %8.2f  (goal >= 0.75)\n", "requests/s", o, t, o / t }'
awk -v o="$ours_p50" -v t="$theirs_p50" 'BEGIN { printf "%-12s %12.3f %12.3f %8.2f\n", "p50 ms", o, t, o / t }'
awk -v o="$ours_p99" -v t="$theirs_p99" 'BEGIN { printf "%-12s %12.3f %12.3f %8.2f  (goal <= 1.5)\n", "p99 ms", o, t, o / t }'
