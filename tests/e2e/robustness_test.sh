#!/usr/bin/env bash
# A hostile client (hostile_client.py) sends malformed requests, odd JSON, every call of both API sets
# with wrong and extreme arguments, broken images and awkward file paths; after each group the server
# still prints a valid job on the emulator, and at the end it stops cleanly (a sanitizer report would
# end it with another code).
# Usage: robustness_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"
mkdir -p "$work/scratch"
python3 -u "$(dirname "$0")/hostile_client.py" "$server_port" "$work/printer.bin" "$server_pid" "$work/scratch" ||
    fail "the server did not withstand the hostile client"
stop_server
echo "PASS"
