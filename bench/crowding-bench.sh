#!/usr/bin/env bash
# Measures how the running server shares itself among clients, and prints the figures: the answer to
# another client while a 60 MB job is being built, the resident memory before, at the peak of and after
# that job, and the bytes its trace wrote with DeviceLog=1; 200 concurrent clients; a client arriving
# while 60 connections are held silent; and one arriving behind 100 clients that send a byte every 5 s.
# Release build in build/bench unless OSTRA_SERVER and OSTRA_EMULATOR name the programs to measure.
# Everything runs on 127.0.0.1.
# Usage: bench/crowding-bench.sh
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"
server_port=18493
bench_programs

start_bench_printer
mkdir -p "$work/home"
printf '[Tessaro]\r\nListenPort=%s\r\nDeviceLog=1\r\n[Printer1]\r\nPrinterType=1\r\nPhysical=VL-420\r\nPortType=1\r\nPortName=127.0.0.1:%s\r\n' \
    "$server_port" "$printer_port" > "$work/home/tessaro.ini"
"$server" --home "$work/home" --headless 2> "$work/server.log" &
server_pid=$!
pids+=("$server_pid")
wait_line "$work/server.log" 'listening on port' > /dev/null
load() { python3 "$root/bench/crowding_load.py" "$server_port" "$server_pid" "$@"; }

echo "== a 60 MB job, and another client's job meanwhile"
log_before=$(du -sb "$work/home/Log" | cut -f1)
load large 60
echo "trace_bytes_written $(( $(du -sb "$work/home/Log" | cut -f1) - log_before ))"
echo "== 200 concurrent clients"
load concurrent 200
echo "== 60 connections held silent, then a client"
load silent 60
echo "== 100 clients sending a byte every 5 s, then a client"
load trickle 100 5
