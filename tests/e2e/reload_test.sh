#!/usr/bin/env bash
# Edits of tessaro.ini while the server runs, on a temporary home folder: a printer added by hand prints
# within moments, one removed stops taking jobs, and a file that does not read is reported while the
# running printers keep printing. The server starts without XDG_RUNTIME_DIR, as a service outside a
# login session does, and says nothing about it. Then a table of edits, each on a server of its own:
# a printer removed with jobs queued, a setting changed for a running printer, a file whose last line
# comes in two writes.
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

# replace_ini HOME PRINTER_PORT [EXTRA_SETTINGS [MORE_SECTIONS]]: the file write_home writes, with more
# sections after it, written beside HOME's tessaro.ini and renamed over it.
replace_ini() {
    write_home "$work/staging" "$2" "${3:-}"
    printf '%s' "${4:-}" >> "$work/staging/tessaro.ini"
    mv "$work/staging/tessaro.ini" "$1/tessaro.ini"
}
# inquire N ID: asks for job ID's result in the background, into $work/inquiry<N>.txt; sets inquirer.
inquire() {
    post /OstraServer/Printer1/checkStatus "{\"RequestID\":$1,\"ResponseID\":\"$2\",\"Timeout\":60}" \
        > "$work/inquiry$1.txt" 2>&1 &
    inquirer=$!
}

# Printer1 (a slow printer) is removed while it sends one job and two wait: the two are answered "error"
# at once, saying the printer was removed; the job in hand finishes with its real word.
case_removed_with_queued_jobs() {
    local home=$work/removed id n answer waiting=()
    start_emulator removed 0 --read-rate 500
    write_home "$home" "$emulator_port"
    start_server "$home"
    slow_label "$work/slow-label.bin"
    for n in 1 2 3; do
        if [ $n = 1 ]; then answer=$(post /OstraServer/Printer1 "$(data_job 1 "$work/slow-label.bin")"); else answer=$(post /OstraServer/Printer1 "$job"); fi
        id=$(json_member "$answer" ResponseID)
        inquire $n "$id"
        waiting+=("$inquirer")
    done
    wait_for_inquiries "$home" 3
    wait_for_printed "$work/removed.bin" 100
    printf '[Tessaro]\r\nListenPort=0\r\nDeviceLog=1\r\n' > "$home/tessaro.ini.new"
    mv "$home/tessaro.ini.new" "$home/tessaro.ini"
    for n in 2 3; do
        wait "${waiting[$((n - 1))]}" || true
        answer=$(cat "$work/inquiry$n.txt")
        [ "$(json_member "$answer" Result)" = error ] || fail "queued job $n of a removed printer: $answer"
        [ "$(json_member "$answer" kind)" = cancelled ] || fail "queued job $n of a removed printer has no reason: $answer"
        echo "$answer" | grep -q 'the printer was removed from the settings' || fail "queued job $n: $answer"
    done
    wait "${waiting[0]}" || true
    answer=$(cat "$work/inquiry1.txt")
    [ "$(json_member "$answer" Result)" = success ] || fail "the job in hand of a removed printer: $answer"
    applied 'tessaro.ini applied: removed Printer1'
}

# AllowFileCalls=0 written while Printer1 runs (in the edit that adds Printer2): Printer1 refuses file calls.
case_allow_file_calls_for_running_printer() {
    local home=$work/files file_job
    start_emulator files
    write_home "$home" "$emulator_port"
    cp "$(dirname "$0")/hello-label.bin" "$home/label.bin"
    file_job="{\"id\":1,\"mode\":1,\"functions\":{\"func0\":{\"PrintBinaryFile\":[\"$home/label.bin\"]}}}"
    start_server "$home"
    answer=$(post /OstraServer/Printer1 "$file_job")
    result=$(post /OstraServer/Printer1/checkStatus "{\"RequestID\":1,\"ResponseID\":\"$(json_member "$answer" ResponseID)\",\"Timeout\":60}")
    [ "$(json_member "$result" Result)" = success ] || fail "a file call before the edit: $result"
    replace_ini "$home" "$emulator_port" $'AllowFileCalls=0\r\n' \
        $'[Printer2]\r\nPrinterType=1\r\nPhysical=VL-420\r\nPortType=1\r\nPortName=127.0.0.1:'"$emulator_port"$'\r\n'
    applied 'tessaro.ini applied: added Printer2'
    answer=$(post /OstraServer/Printer1 "$file_job")
    result=$(post /OstraServer/Printer1/checkStatus "{\"RequestID\":1,\"ResponseID\":\"$(json_member "$answer" ResponseID)\",\"Timeout\":60}")
    [ "$(json_member "$result" kind)" = forbidden ] || fail "AllowFileCalls=0 not applied to the running Printer1: $result"
}

# Printer1 moved to another printer, the file written in two parts, the first ending inside the port
# number: nothing is applied until the line is whole, then the move is applied once.
case_cut_last_line() {
    local home=$work/cut first whole
    start_emulator moved
    local moved_port=$emulator_port
    start_emulator cutfirst
    write_home "$home" "$emulator_port"
    start_server "$home"
    write_home "$work/staging" "$moved_port"
    whole=$(stat -c %s "$work/staging/tessaro.ini")
    # The first write ends two digits before the end of the port number.
    head -c $((whole - 4)) "$work/staging/tessaro.ini" > "$home/tessaro.ini"
    first=$(wait_for_line_in_trace "$home" 'ends in a line without its line break|applied: changed Printer1')
    echo "$first" | grep -q 'ends in a line without its line break' || fail "a cut last line was applied: $first"
    tail -c 4 "$work/staging/tessaro.ini" >> "$home/tessaro.ini"
    applied 'tessaro.ini applied: changed Printer1'
    [ "$(print_on Printer1)" = success ] || fail "Printer1 did not print after the move"
    expect_printed "$work/moved.bin" "$(dirname "$0")/hello-label.bin"
    [ "$(grep -c 'applied: changed Printer1' "$work/server.log")" = 1 ] || fail "the move was applied more than once: $(cat "$work/server.log")"
}

# wait_for_line_in_trace HOME PATTERN: waits until the server's trace in HOME has a matching line; prints it.
wait_for_line_in_trace() {
    local deadline=$((SECONDS + guard_seconds))
    while [ $SECONDS -lt $deadline ]; do
        if [ -n "$(trace_lines "$1" "$2")" ]; then trace_lines "$1" "$2" | head -1; return 0; fi
        sleep 0.05
    done
    fail "no trace line matching '$2'"
}

for edit in removed_with_queued_jobs allow_file_calls_for_running_printer cut_last_line; do
    echo "edit: $edit"
    "case_$edit"
    stop_server
done
echo "PASS"
