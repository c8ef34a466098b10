#!/usr/bin/env bash
# Whether the memory of large jobs goes back: TIMES (default 5) jobs of MEGABYTES (default 60) MB one
# after another, drawn only, then printed on the emulator, then drawn as previews, each time followed by
# the server's resident memory once it has had its while to give memory back. Prints the figures and where the memory lies (the heap, other anonymous mappings), and
# fails when more than LIMIT_MB (default 40) stays held beyond what the idle server had.
# Release build in build/bench unless OSTRA_SERVER and OSTRA_EMULATOR name the programs to measure.
# Everything runs on 127.0.0.1.
# Usage: [LIMIT_MB=N] bench/memory-bench.sh [MEGABYTES [TIMES]]
set -euo pipefail

megabytes="${1:-60}"
times="${2:-5}"
limit_mb="${LIMIT_MB:-40}"
source "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"
bench_programs

start_bench_printer
mkdir -p "$work/home"
printf '[Tessaro]\r\nListenPort=0\r\nDeviceLog=1\r\n[Printer1]\r\nPrinterType=1\r\nPhysical=VL-420\r\nPortType=1\r\nPortName=127.0.0.1:%s\r\n' \
    "$printer_port" > "$work/home/tessaro.ini"
"$server" --home "$work/home" --headless 2> "$work/server.log" &
server_pid=$!
pids+=("$server_pid")
server_port=$(wait_line "$work/server.log" 'listening on port' | sed -E 's/.*listening on port ([0-9]+).*/\1/')

# Where the resident memory lies: the main heap, and the other anonymous mappings (threads' arenas and
# large blocks).
where() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 } /^Rss:/ { if (name == "[heap]") heap += $2; else if (name == "") anon += $2 }
         END { printf "%s_heap_kb %d\n%s_other_anonymous_kb %d\n", label, heap, label, anon }' label="$1" "/proc/$server_pid/smaps"
}
where idle
for kind in draw print preview; do
    python3 "$root/bench/crowding_load.py" "$server_port" "$server_pid" repeat "$megabytes" "$times" "$kind" |
        sed "s/^rss_/${kind}_rss_/" | tee -a "$work/figures"
done
where after
before=$(sed -n 's/^draw_rss_before_kb //p' "$work/figures")
after=$(sed -n 's/^preview_rss_after_kb //p' "$work/figures")
echo "held_after_kb $((after - before))"
[ $((after - before)) -le $((limit_mb * 1024)) ] || { echo "FAIL: $(((after - before) / 1024)) MB stay held (limit $limit_mb MB)"; exit 1; }
echo "PASS"
