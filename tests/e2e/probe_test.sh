#!/usr/bin/env bash
# The network port's idle-line probe: when the line has been idle for half a second the server writes
# one 0x00 byte to the printer, and the next job's commands follow it. Jobs are sent with quiet between
# them until such a byte has come before one; the emulator's preview and ostra-preview on its record
# skip it and draw every label whole, each with its print line and no problem reported.
# Usage: probe_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR OSTRA_PREVIEW
SERVER=$1
EMULATOR=$2
PREVIEW=$3
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/pictures" "$work/replay"
start_emulator printer 0 --preview "$work/pictures"
write_home "$work/home" "$emulator_port"
start_server "$work/home"

probes() {
    tr -cd '\000' < "$work/printer.bin" | wc -c
}

# Whether the probe lands in a gap depends on when the port's read finds the line idle, so jobs go on
# until one has followed a probe (or a generous number of them went without).
jobs=0
probed_before=0
while [ $jobs -lt 30 ]; do
    jobs=$((jobs + 1))
    probed_before=$(probes)
    job='{"id":'$jobs',"functions":{"func0":{"setLength":[200,24,"G",0]},"func1":{"drawBlock":[10,10,110,60,"O",1]},"func2":{"printBuffer":[]}}}'
    answer=$(post /OstraServer/Printer1 "$job")
    [ -n "$(json_member "$answer" ResponseID)" ] || fail "job $jobs answered: $answer"
    picture=$(printf '%s/pictures/label-%04d.png' "$work" $jobs)
    deadline=$((SECONDS + guard_seconds))
    until [ -e "$picture" ]; do
        [ $SECONDS -lt $deadline ] || fail "label $jobs was not drawn"
        sleep 0.05
    done
    [ "$probed_before" -eq 0 ] || break
    # More than the half second after which the port probes an idle line.
    sleep 0.8
done
stop_server
if [ "$probed_before" -eq 0 ]; then
    echo "SKIP: no idle-line probe came before any of $jobs jobs"
    exit 77
fi

if grep -E '^preview' "$work/printer.log"; then
    fail "the emulator's preview reported problems (a probe read as part of a command)"
fi
[ ! -e "$(printf '%s/pictures/label-%04d.png' "$work" $((jobs + 1)))" ] ||
    fail "the emulator drew more labels than were printed"

"$PREVIEW" "$work/printer.bin" "$work/replay/label.png" 2> "$work/replay.log" || fail "ostra-preview failed"
[ ! -s "$work/replay.log" ] || fail "ostra-preview reported: $(cat "$work/replay.log")"
[ -e "$work/replay/label-$jobs.png" ] || fail "ostra-preview drew no label $jobs"
[ ! -e "$work/replay/label-$((jobs + 1)).png" ] || fail "ostra-preview drew more labels than were printed"
echo "PASS after $jobs jobs"
