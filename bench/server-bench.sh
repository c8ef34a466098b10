#!/usr/bin/env bash
# Measures the running server in one go and prints the figures together: the time from start to the
# first answered request, the idle server's CPU with two printers, intake of refused jobs against nginx,
# 10 000 jobs printed on the emulator (time to drain, peak memory, every result checked), the delay of a
# 4 MB job's answer after its last byte, and the delay of an inquiry's answer after its result is
# stored. Release build in build/bench; nginx is installed for the comparison only (as by
# compare-nginx.sh). Everything runs on 127.0.0.1; servers are pinned to CPU 0, load to CPU 1.
# Usage: bench/server-bench.sh [LOAD_SECONDS] [IDLE_SECONDS] [JOBS]
set -euo pipefail

seconds="${1:-20}"
idle="${2:-60}"
jobs="${3:-10000}"
source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"
server_port=18491
nginx_port=18492
build_release ostra-server label-printer-emulator server_bench inquiry_bench http_load
tool="$build/bench/server_bench"

cpu_ticks() {  # user + system clock ticks of a process
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Two printers, each on an emulator of its own.
emulator_ports=()
for name in printer1 printer2; do
    taskset -c 1 "$build/tools/label-printer-emulator" --listen 127.0.0.1:0 --record "$work/$name.bin" \
        < /dev/null > "$work/$name.log" 2>&1 &
    pids+=($!)
    emulator_ports+=("$(wait_line "$work/$name.log" 'listening on' | sed 's/.*://')")
done
mkdir -p "$work/home"
cat > "$work/home/tessaro.ini" <<INI
[Tessaro]
ListenPort=$server_port
DeviceLog=0
[Printer1]
PrinterType=1
Physical=VL-420
PortType=1
PortName=127.0.0.1:${emulator_ports[0]}
[Printer2]
PrinterType=1
Physical=VL-420
PortType=1
PortName=127.0.0.1:${emulator_ports[1]}
INI

echo "== start to first answer"
start=$(date +%s%N)
taskset -c 0 "$build/app/ostra-server" --home "$work/home" --headless 2> "$work/server.log" &
server_pid=$!
pids+=("$server_pid")
"$tool" "$server_port" first
echo "start_to_first_answer_ms $(( ($(date +%s%N) - start) / 1000000 ))"

echo "== idle, two printers, $idle s"
sleep 2
before=$(cpu_ticks "$server_pid")
sleep "$idle"
after=$(cpu_ticks "$server_pid")
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$idle" \
    'BEGIN { printf "idle_cpu_percent_of_one_core %.3f (%d ticks in %d s)\n", 100 * t / hz / s, t, s }'

echo "== intake: 500-byte jobs with mode 3 (parsed, refused), $seconds s each, 2 threads x 50 connections"
prefix='{"id":1,"mode":3,"functions":{"func0":{"directDrawText":["'
suffix='"]}}}'
body="$prefix$(head -c $((500 - ${#prefix} - ${#suffix})) /dev/zero | tr '\0' A)$suffix"
printf '%s' "$body" > "$work/job.json"
load() {  # PORT PATH
    taskset -c 1 "$build/bench/http_load" --port "$1" --path "$2" --body-file "$work/job.json" --threads 2 \
        --connections 50 --seconds "$seconds"
}
echo "ours:  $(load "$server_port" /OstraServer/Printer1)"
source "$root/bench/nginx-yardstick.sh"
install_nginx
write_nginx_conf "$work/nginx" "$nginx_port" '{"RequestID":1,"ResponseID":"ABCDEFGH","Result":"invalid json data"}'
taskset -c 0 nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
pids+=("$nginx_pid")
"$tool" "$nginx_port" first 2>/dev/null || true
echo "nginx: $(load "$nginx_port" /OstraServer/Printer1)"
kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true

echo "== $jobs jobs to one printer on the emulator"
"$tool" "$server_port" jobs "$jobs"
grep VmHWM "/proc/$server_pid/status" | awk '{ print "server_peak_memory_kb", $2 }'

echo "== a 4 MB job"
"$tool" "$server_port" bigjob 4194304 20

echo "== inquiry answer after the result is stored (in-process front end)"
"$build/bench/inquiry_bench" --benchmark_format=console 2>/dev/null | grep -E "BM_|Benchmark"

kill -TERM "$server_pid"
wait "$server_pid" 2>/dev/null || true
