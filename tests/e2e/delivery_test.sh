#!/usr/bin/env bash
# Only labels the printer took are answered "success": 400 jobs from 8 clients while the emulator stops
# reading shortly after the first post, drops its connections two seconds later and reads again
# (pause_close_client.py). Then a plain job still prints, and the server stops cleanly.
# Usage: delivery_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"
python3 -u "$(dirname "$0")/pause_close_client.py" "$server_port" "$work/printer.bin" "$work/printer.in" ||
    fail "a job was answered success that the printer never got"

answer=$(post /OstraServer/Printer1 '{"id":9999,"functions":{"func0":{"drawDeviceFont":["After",10,20,"3",1,1,0,"TRUE","false",1]},"func1":{"printBuffer":[]}}}')
id=$(json_member "$answer" ResponseID)
result=$(post /OstraServer/Printer1/checkStatus "{\"RequestID\":9999,\"ResponseID\":\"$id\",\"Timeout\":60}")
[ "$(json_member "$result" Result)" = success ] || fail "a job after the faults: $result"
printed "$work/printer.bin" | grep -q "'After'" || fail "the job after the faults was not printed"
stop_server
echo "PASS"
