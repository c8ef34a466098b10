#!/usr/bin/env bash
# Only labels the printer took are answered "success": 400 jobs from 8 clients while the emulator stops
# reading shortly after the first post, drops its connections two seconds later and reads again
# (pause_close_client.py). Then a plain job still prints, and the server stops cleanly.
# A connection cut in the middle of a label (a slow printer that drops it): the next label comes after
# a line end and the clear-buffer command, so that it does not join the remains of the cut one.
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

start_emulator cut 0 --read-rate 500
write_home "$work/cuthome" "$emulator_port"
start_server "$work/cuthome"
slow_label "$work/cut-label.bin"
answer=$(post /OstraServer/Printer1 "$(data_job 1 "$work/cut-label.bin")")
id=$(json_member "$answer" ResponseID)
wait_for_printed "$work/cut.bin" 200
emulator_command close
result=$(post /OstraServer/Printer1/checkStatus "{\"RequestID\":1,\"ResponseID\":\"$id\",\"Timeout\":60}")
[ "$(json_member "$result" Result)" = error ] || fail "the cut label was answered: $result"
cut_size=$(printed "$work/cut.bin" | wc -c)
[ "$cut_size" -lt "$(stat -c %s "$work/cut-label.bin")" ] || fail "the label was not cut"
answer=$(post /OstraServer/Printer1 '{"id":2,"functions":{"func0":{"drawDeviceFont":["Hello",10,20,"3",1,1,0,"TRUE","false",1]},"func1":{"printBuffer":[]}}}')
id=$(json_member "$answer" ResponseID)
result=$(post /OstraServer/Printer1/checkStatus "{\"RequestID\":2,\"ResponseID\":\"$id\",\"Timeout\":60}")
[ "$(json_member "$result" Result)" = success ] || fail "the label after the cut: $result"
{ head -c "$cut_size" "$work/cut-label.bin"; printf '\r\nCB\r\n'; cat "$(dirname "$0")/hello-label.bin"; } > "$work/cut-expected.bin"
# "success" came after the printer answered a status query sent behind the label: it has read it all.
printed "$work/cut.bin" | cmp - "$work/cut-expected.bin" || fail "no clear between the cut label and the next: $(printed "$work/cut.bin" | tail -c 120 | od -c)"
stop_server
echo "PASS"
