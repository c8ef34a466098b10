#!/usr/bin/env bash
# A crowd of local connections holds up no client: behind 1 000 connections that send nothing a valid
# job is answered within 1 s, behind 60 that send a byte a second within 5 s (crowd_client.py); the job
# then prints, and the server stops cleanly.
# Usage: crowd_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"
python3 -u "$(dirname "$0")/crowd_client.py" "$server_port" || fail "a crowd held up a valid job"
wait_for_printed "$work/printer.bin" 1
printed "$work/printer.bin" | grep -q "CROWD" || fail "the job behind the crowd did not print"
stop_server
echo "PASS"
