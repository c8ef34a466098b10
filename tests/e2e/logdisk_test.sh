#!/usr/bin/env bash
# A full log disk: the server's Log folder is a small tmpfs, filled before the start (in a private mount
# namespace, so the machine's mounts stay as they are). The server serves as ever and says once on
# standard error that its trace cannot be written, however many lines it drops.
# Usage: logdisk_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

unshare -m true 2> /dev/null || { echo "SKIP: no private mount namespace (needs root)"; exit 77; }

start_emulator printer
write_home "$work/home" "$emulator_port"
mkdir -p "$work/home/Log"
unshare -m bash -c 'mount -t tmpfs -o size=64k tmpfs "$1/Log" && { cat /dev/zero > "$1/Log/filler" 2> /dev/null || true; } &&
    exec "$2" --home "$1" --headless' logdisk "$work/home" "$SERVER" > "$work/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
server_port=$(wait_for_line "$work/server.log" 'listening on port [0-9]+' | sed -E 's/.*listening on port ([0-9]+).*/\1/')

for n in 1 2 3; do
    answer=$(post /OstraServer/Printer1 "{\"id\":$n,\"functions\":{\"func0\":{\"printBuffer\":[]}}}")
    [ "$(json_member "$answer" Result)" = "ready" ] || fail "job $n on a full log disk: $answer"
    answer=$(post /OstraServer/Printer1/checkStatus "{\"RequestID\":$n,\"ResponseID\":\"$(json_member "$answer" ResponseID)\"}")
    [ "$(json_member "$answer" Result)" = "success" ] || fail "job $n on a full log disk ended: $answer"
done
wait_for_line "$work/server.log" 'the trace cannot be written .*No space left on device' > /dev/null
[ "$(grep -c 'the trace cannot be written' "$work/server.log")" -eq 1 ] || fail "the full disk was not said once: $(cat "$work/server.log")"
stop_server
echo "PASS"
