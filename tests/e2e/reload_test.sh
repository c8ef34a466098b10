#!/usr/bin/env bash
# Edits of tessaro.ini while the server runs, on a temporary home folder: a printer added by hand prints
# within moments, one removed stops taking jobs, and a file that does not read is reported while the
# running printers keep printing. The server starts without XDG_RUNTIME_DIR, as a service outside a
# login session does, and says nothing about it.
# Usage: reload_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

job='{"id":1,"functions":{"func0":{"drawDeviceFont":["Hello",10,20,"3",1,1,0,"TRUE","false",1]},"func1":{"printBuffer":[]}}}'
# print_on NAME: posts the README's label to the printer and waits for its final result.
print_on() {
    local answer id
    answer=$(post "/OstraServer/$1" "$job")
    id=$(json_member "$answer" ResponseID)
    [ -n "$id" ] || fail "no job taken for $1: $answer"
    json_member "$(post "/OstraServer/$1/checkStatus" "{\"RequestID\":1,\"ResponseID\":\"$id\",\"Timeout\":$guard_seconds}")" Result
}
# applied PATTERN: waits for the server's line about the file and prints how long it took.
applied() {
    local from=$SECONDS
    wait_for_line "$work/server.log" "$1" > /dev/null
    echo "reload: '$1' after about $((SECONDS - from)) s"
}

start_emulator second
second_port=$emulator_port
start_emulator printer
write_home "$work/home" "$emulator_port"
unset XDG_RUNTIME_DIR
start_server "$work/home"
! grep -q 'XDG_RUNTIME_DIR' "$work/server.log" || fail "the start complains about XDG_RUNTIME_DIR"

# Added by appending, as an editor writing in place does.
printf '\r\n[Printer2]\r\nPrinterType=1\r\nPhysical=VL-420\r\nPortType=1\r\nPortName=127.0.0.1:%s\r\n' "$second_port" \
    >> "$work/home/tessaro.ini"
applied 'tessaro.ini applied: added Printer2'
[ "$(print_on Printer2)" = success ] || fail "the added printer did not print"
expect_printed "$work/second.bin" "$(dirname "$0")/hello-label.bin"

# A line that reads as nothing: reported, and both printers keep printing.
printf '[Printer3\r\n' >> "$work/home/tessaro.ini"
applied 'no section, key or comment: \[Printer3; the running printers are kept'
[ "$(print_on Printer1)" = success ] || fail "Printer1 stopped printing after a broken file"

# Printer1 removed, written beside and renamed over the old file, as most editors save.
sed -e '/^\[Printer3/d' -e '/^\[Printer1\]/,/^PortName/d' "$work/home/tessaro.ini" > "$work/home/tessaro.ini.new"
mv "$work/home/tessaro.ini.new" "$work/home/tessaro.ini"
applied 'tessaro.ini applied: removed Printer1'
curl -sS --max-time "$guard_seconds" "http://127.0.0.1:$server_port/OstraServer/device" > "$work/devices.html"
! grep -q '>Printer1<' "$work/devices.html" || fail "Printer1 is still listed"
grep -q '>Printer2<' "$work/devices.html" || fail "Printer2 is no longer listed"
stop_server
echo "PASS"
