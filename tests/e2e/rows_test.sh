#!/usr/bin/env bash
# Runs of labels from rows, end to end on the emulator: a 1 000-row run prints its labels in order with
# their serials; copies go to the printer's print line where the print call takes them and repeat the
# row's calls where it does not; a row that cannot fill or run fails the job before anything prints,
# naming the row and the call; the preview of row k is the label row k prints; a "{{" in a job without
# rows stays as written.
# Usage: rows_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"
record="$work/printer.bin"

# print_lines: the print lines the emulator has recorded so far.
print_lines() {
    printed "$record" | tr -d '\r' | grep -c '^P' || true
}

# run_long_job BODY: run_job for a job that may take minutes on a loaded machine (sanitizers, two cores):
# the inquiry is asked again while it answers "timeout".
run_long_job() {
    local answer id
    answer=$(post /OstraServer/Printer1 "$1")
    id=$(json_member "$answer" ResponseID)
    [ -n "$id" ] || { echo "$answer"; return; }
    for _ in 1 2 3 4; do
        answer=$(post /OstraServer/Printer1/checkStatus "{\"RequestID\":1,\"ResponseID\":\"$id\",\"Timeout\":110}" --max-time 130)
        [ "$(json_member "$answer" Result)" = timeout ] || break
    done
    echo "$answer"
}

# Failures first, while nothing has been printed: each fails before any byte of a label is sent.
text_call='"f0":{"drawDeviceFont":["{{name}}",10,20,"3",1,1,0,false,false,0]}'
mag_call='"f0":{"drawDeviceFont":["x",10,20,"3","{{mag}}",1,0,false,false,0]}'
while IFS=';' read -r what functions rows row call kind; do
    answer=$(run_job "{\"id\":2,\"functions\":{${!functions},\"f1\":{\"printBuffer\":[]}},\"rows\":$rows}")
    # Result, row, call, kind and Printed in one look.
    got=$(field "$answer" "' '.join(str(v) for v in (j['Result'], j['Failure'].get('row'), j['Failure'].get('call'), j['Failure']['kind'], j.get('Printed')))")
    [ "$got" = "error $row $call $kind 0" ] || fail "$what: $answer"
done <<'CASES'
a field missing in the third row;text_call;[{"name":"a"},{"name":"b"},{"other":"c"}];2;f0;rows
a row that is not an object;text_call;[{"name":"a"},"b"];1;None;rows
a filled value out of its range;mag_call;[{"mag":2},{"mag":12}];1;f0;argument
a value no argument can hold;text_call;[{"name":"a|b"}];0;f0;rows
a value that is an object;text_call;[{"name":{"first":"a"}}];0;f0;rows
CASES
answer=$(run_long_job "{\"id\":3,\"functions\":{$text_call,\"f1\":{\"printBuffer\":[]}},\"rows\":[$(printf '{},%.0s' $(seq 1 10001)){}]}")
[ "$(field "$answer" "j['Failure']['kind']")" = rows ] || fail "too many rows: $answer"
[ "$(print_lines)" = 0 ] || fail "a failed run printed: $(printed "$record" | head -c 300)"

# A run of 1 000 rows: one label each, in order, its serial and name filled.
rows=$(python3 -c 'import json; print(json.dumps([{"name": "Parcel %d" % i} for i in range(1000)]))')
job="{\"id\":4,\"functions\":{\"f0\":{\"drawDeviceFont\":[\"{{name}} S{{serial}}\",10,20,\"3\",1,1,0,false,false,0]},\"f1\":{\"printBuffer\":[]}},\"rows\":$rows,\"counters\":{\"serial\":{\"start\":7,\"step\":3,\"width\":6}}}"
started=$SECONDS
answer=$(run_long_job "$job")
[ "$(field "$answer" "j['Result']")" = success ] || fail "the run of 1000 rows: $answer"
[ "$(field "$answer" "j.get('Printed', 1000)")" = 1000 ] || fail "the run of 1000 rows: $answer"
echo "the run of 1000 rows took $((SECONDS - started)) s"
printed "$record" | tr -d '\r' | grep -o "'Parcel [0-9]* S[0-9]*'\|^P1,1" > "$work/run.txt"
python3 - "$work/run.txt" <<'PY' || fail "the run's labels are not the rows in order"
import sys
lines = open(sys.argv[1]).read().split()
expected = []
for i in range(1000):
    expected += ["'Parcel", "%d" % i, "S%06d'" % (7 + 3 * i), "P1,1"]
sys.exit(lines != expected)
PY

# Copies: the print line carries them (printBuffer), or the row's calls run again (a raw print line).
before=$(printed "$record" | wc -c)
answer=$(run_job "{\"id\":5,\"functions\":{$text_call,\"f1\":{\"printBuffer\":[]}},\"rows\":[{\"name\":\"A\",\"n\":2},{\"name\":\"B\",\"n\":\"3\"}],\"copies\":\"n\"}")
[ "$(field "$answer" "j['Result']")" = success ] || fail "printer copies: $answer"
printed "$record" | tail -c +$((before + 1)) | tr -d '\r' | grep -o "'[AB]'\|^P1,[0-9]*" | tr '\n' ' ' > "$work/copies.txt"
[ "$(cat "$work/copies.txt")" = "'A' P1,2 'B' P1,3 " ] || fail "printer copies printed: $(cat "$work/copies.txt")"
before=$(printed "$record" | wc -c)
answer=$(run_job '{"id":9,"mode":0,"functions":{"f0":{"Prints":[1,2]}},"rows":[{}],"copies":3}')
[ "$(field "$answer" "j['Result']")" = success ] || fail "first-set copies: $answer"
printed "$record" | tail -c +$((before + 1)) | tr -d '\r' | grep -qx 'P1,6' || fail "a Prints of 2 copies, 3 per row, did not print 6"
before=$(printed "$record" | wc -c)
answer=$(run_job "{\"id\":6,\"functions\":{\"f0\":{\"directDrawText\":[\"T10,20,3,1,1,0,N,N,F,'{{name}} {{serial}}'\"]},\"f1\":{\"directDrawText\":[\"P1\"]}},\"rows\":[{\"name\":\"A\"},{\"name\":\"B\"}],\"copies\":2,\"counters\":{\"serial\":{}}}")
[ "$(field "$answer" "j['Result']")" = success ] || fail "repeated copies: $answer"
printed "$record" | tail -c +$((before + 1)) | tr -d '\r' | grep -o "'[AB] [0-9]'" | tr '\n' ' ' > "$work/repeats.txt"
[ "$(cat "$work/repeats.txt")" = "'A 1' 'A 1' 'B 2' 'B 2' " ] || fail "repeated copies printed: $(cat "$work/repeats.txt")"

# The preview of row k is the label row k prints: the same picture as a job of that row alone, its
# counter starting at row k's value; and another picture than row 0's.
three='[{"name":"Ada"},{"name":"Bob"},{"name":"Cy"}]'
preview_job() {
    echo "{\"id\":7,\"functions\":{\"f0\":{\"drawDeviceFont\":[\"{{name}} {{serial}}\",10,20,\"3\",1,1,0,false,false,0]},\"f1\":{\"draw1DBarcode\":[\"{{serial}}\",10,80,1,2,4,60,0,0]},\"f2\":{\"printBuffer\":[]}},\"rows\":$1,\"counters\":{\"serial\":{\"start\":$2,\"step\":10,\"width\":4}}}"
}
url="http://127.0.0.1:$server_port/OstraServer/Printer1/preview"
for query in "" "?row=0" "?row=2"; do
    curl -sS -o "$work/row$query.png" --data-binary "$(preview_job "$three" 5)" "$url$query"
done
curl -sS -o "$work/alone.png" --data-binary "$(preview_job '[{"name":"Cy"}]' 25)" "$url"
head -c 8 "$work/row?row=2.png" | grep -q PNG || fail "row 2's preview: $(head -c 300 "$work/row?row=2.png")"
cmp -s "$work/row?row=2.png" "$work/alone.png" || fail "row 2's preview is not the label of that row alone"
cmp -s "$work/row.png" "$work/row?row=0.png" || fail "the preview without ?row is not row 0's"
! cmp -s "$work/row?row=0.png" "$work/row?row=2.png" || fail "row 0 and row 2 preview alike"
while read -r rows query; do
    code=$(curl -sS -o "$work/bad.json" -w '%{http_code}' --data-binary "$(preview_job "$rows" 5)" "$url$query")
    [ "$code" = 400 ] && grep -q '"Reason":"' "$work/bad.json" || fail "preview of $rows $query answered $code: $(cat "$work/bad.json")"
done <<CASES
$three ?row=3
$three ?row=x
$three ?row=-1
[] ?row=0
CASES

# Without rows a placeholder is text like any other.
before=$(printed "$record" | wc -c)
answer=$(run_job "{\"id\":8,\"functions\":{$text_call,\"f1\":{\"printBuffer\":[]}}}")
[ "$(field "$answer" "j['Result']")" = success ] || fail "a job without rows: $answer"
printed "$record" | tail -c +$((before + 1)) | grep -q "'{{name}}'" || fail "a job without rows filled its text"
stop_server
echo "PASS"
