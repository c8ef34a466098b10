#!/usr/bin/env bash
# The latency of one label: the README's job, posted and then inquired until its final word, against the
# emulator on 127.0.0.1. Median over JOBS (default 50) jobs one after another, over JOBS jobs each posted
# after IDLE (default 2) seconds of idle line, and the time until all of a burst of 10 are answered.
# KEEP=1 keeps one HTTP connection per client (as a browser does); by default each request takes a new
# one (as curl does). OSTRA_SERVER / OSTRA_EMULATOR name the programs to measure, else both are built in
# Release in build/bench.
# Usage: [JOBS=N] [IDLE=S] [KEEP=1] bench/latency-bench.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"
jobs="${JOBS:-50}"
idle="${IDLE:-2}"
bench_programs
start_bench_printer

mkdir -p "$work/home"
printf '[Tessaro]\nListenPort=0\nDeviceLog=0\n[Printer1]\nPrinterType=1\nPhysical=VL-420\nPortType=1\nPortName=127.0.0.1:%s\n' \
    "$printer_port" > "$work/home/tessaro.ini"
"$server" --home "$work/home" --headless 2> "$work/server.log" &
pids+=($!)
port=$(wait_line "$work/server.log" 'listening on port' | sed -E 's/.*listening on port ([0-9]+).*/\1/')

load() { python3 "$root/bench/latency_load.py" "$port" Printer1 "$@"; }
echo "latency of one label: ${jobs} jobs each, KEEP=${KEEP:-0}"
load sequential "$jobs"
load idle "$jobs" "$idle"
load burst 10
