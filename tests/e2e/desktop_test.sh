#!/usr/bin/env bash
# On a display (a virtual X server of its own, reached through a local socket only) and without
# --headless, the server runs its tray icon and main window, still prints a job posted to it, and
# SIGTERM ends it cleanly through the same shutdown as "Exit".
# Usage: desktop_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

command -v Xvfb > /dev/null || { echo "SKIP: Xvfb is not installed (scripts/install-deps installs it)"; exit 77; }

# The X libraries keep a few allocations for the process's life; they are not the program's leaks.
printf 'leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libX11.so\nleak:libxcb\n' > "$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 > "$work/display.txt" 2> "$work/xvfb.log" &
pids+=("$!")
display=$(wait_for_line "$work/display.txt" '^[0-9]+$')

start_emulator printer
write_home "$work/home" "$emulator_port"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$SERVER" --home "$work/home" > "$work/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
server_port=$(wait_for_line "$work/server.log" 'listening on port [0-9]+' | sed -E 's/.*listening on port ([0-9]+).*/\1/')

job='{"id":3,"functions":{"func0":{"drawDeviceFont":["Hello",10,20,"3",1,1,0,"TRUE","false",1]},"func1":{"printBuffer":[]}}}'
answer=$(post /OstraServer/Printer1 "$job")
id=$(json_member "$answer" ResponseID)
result=$(json_member "$(post /OstraServer/Printer1/checkStatus "{\"RequestID\":3,\"ResponseID\":\"$id\"}")" Result)
[ "$result" = "success" ] || fail "a job on the desktop server reported $result"

# The windows were made: the tray icon traced its first try (this display has no notification area).
grep -rq "CTrayIcon::Add" "$work/home/Log" || fail "no trace of the tray icon: the desktop interface did not run"
stop_server
echo "PASS"
