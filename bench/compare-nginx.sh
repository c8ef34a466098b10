#!/usr/bin/env bash
# Runs the HTTP framework and nginx under the same load on 127.0.0.1 and prints their figures side by
# side: our server (a handler that answers a small JSON and closes) and nginx (Debian's package,
# installed here for this comparison only; one worker, "return 200" of the same JSON), each for
# SECONDS (default 20) under http_load with 2 threads x 50 connections, one request per connection.
# The servers run on CPU 0 and the load on CPU 1. Then, for our server alone: the delay from the last
# byte of a 4 MB POST body to its answer, and the CPU the idle server uses over IDLE (default 60) s.
# Usage: bench/compare-nginx.sh [SECONDS] [IDLE]
set -euo pipefail

seconds="${1:-20}"
idle="${2:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"
work="$(mktemp -d)"
ours_port=18481
nginx_port=18482
json='{"RequestID":"1","ResponseID":"ABCDEFGH","Result":"ready"}'
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTRA_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target http_load http_bench_server >/dev/null
load="$build/bench/http_load"
server="$build/bench/http_bench_server"

if ! command -v nginx >/dev/null; then
    # Only for this comparison; the package's own service is not wanted, so starting it is refused.
    policy=/usr/sbin/policy-rc.d
    added_policy=0
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod +x "$policy" && added_policy=1
    fi
    apt-get install -y --no-install-recommends nginx >/dev/null
    [ "$added_policy" = 1 ] && rm -f "$policy"
fi

wait_port() {
    for _ in $(seq 100); do
        if (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "nothing listens on $1" >&2
    return 1
}

run_load() {
    taskset -c 1 "$load" --port "$1" --threads 2 --connections 50 --seconds "$seconds"
}

field() {  # the value after a word in http_load's first line
    awk -v key="$1" '{ for (i = 1; i < NF; ++i) if ($i == key) { print $(i + 1); exit } }'
}

echo "== ours ($seconds s)"
taskset -c 0 "$server" "$ours_port" >/dev/null &
pids+=($!)
ours_pid=$!
wait_port "$ours_port"
ours="$(run_load "$ours_port")"
echo "$ours"
kill "$ours_pid"; wait "$ours_pid" 2>/dev/null || true

echo "== nginx ($seconds s)"
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $work/nginx/tmp/body;
    proxy_temp_path $work/nginx/tmp/proxy;
    fastcgi_temp_path $work/nginx/tmp/fastcgi;
    uwsgi_temp_path $work/nginx/tmp/uwsgi;
    scgi_temp_path $work/nginx/tmp/scgi;
    server {
        listen 127.0.0.1:$nginx_port backlog=4096;
        location / {
            default_type application/json;
            return 200 '$json';
        }
    }
}
CONF
taskset -c 0 nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
pids+=($!)
nginx_pid=$!
wait_port "$nginx_port"
theirs="$(run_load "$nginx_port")"
echo "$theirs"
kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true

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

echo "== side by side"
ours_rps="$(echo "$ours" | field requests/s)"; theirs_rps="$(echo "$theirs" | field requests/s)"
ours_p50="$(echo "$ours" | field p50_ms)"; theirs_p50="$(echo "$theirs" | field p50_ms)"
ours_p99="$(echo "$ours" | field p99_ms)"; theirs_p99="$(echo "$theirs" | field p99_ms)"
printf '%-12s %12s %12s %8s\n' "" ours nginx ratio
awk -v o="$ours_rps" -v t="$theirs_rps" 'BEGIN { printf "%-12s %12.0f %12.0f %8.2f  (goal >= 0.75)\n", "requests/s", o, t, o / t }'
awk -v o="$ours_p50" -v t="$theirs_p50" 'BEGIN { printf "%-12s %12.3f %12.3f %8.2f\n", "p50 ms", o, t, o / t }'
awk -v o="$ours_p99" -v t="$theirs_p99" 'BEGIN { printf "%-12s %12.3f %12.3f %8.2f  (goal <= 1.5)\n", "p99 ms", o, t, o / t }'
