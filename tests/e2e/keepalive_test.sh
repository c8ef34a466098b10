#!/usr/bin/env bash
# Persistent connections of the real server: curl sends several requests on one connection (a job, its
# inquiry by GET, the printer list) and reuses it; HTTP/1.0 and "Connection: close" are answered with
# the close; a kept connection idle for KeepAliveSeconds is closed; and 600 kept connections, more than
# MaxConnections, give way to each newcomer (keepalive_client.py).
# Usage: keepalive_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

start_emulator printer
write_home "$work/home" "$emulator_port" $'KeepAliveSeconds=3\r\nMaxConnections=100\r\n'
start_server "$work/home"
base="http://127.0.0.1:$server_port/OstraServer"
job='{"id":7,"functions":{"func0":{"drawDeviceFont":["KEPT",10,20,"3",1,1,0,"TRUE","false",1]},"func1":{"printBuffer":[]}}}'

# reused OUTPUT: curl -v says it reused its connection and connected once.
reused() {
    grep -q 'Re-using existing connection' <<<"$1" && [ "$(grep -c '^\* Connected to' <<<"$1")" -eq 1 ]
}

# A job, then the printer list, on one command: one connection.
out=$(curl -sv --max-time "$guard_seconds" --data-binary "$job" "$base/Printer1" \
    --next -s "$base/Tessaro/printers" 2>&1) || fail "curl: $out"
reused "$out" || fail "the second request did not reuse the connection: $out"
grep -q '"Result":"ready"' <<<"$out" || fail "the job was not taken: $out"
grep -q 'Printer1' <<<"$out" || fail "no printer list: $out"
id=$(sed -nE 's/.*"ResponseID":"([A-Za-z]+)".*/\1/p' <<<"$out" | head -n1)
# The job's inquiry and one more request after it, on one connection.
out=$(curl -sv --max-time "$guard_seconds" "$base/Printer1/$id" "$base/device" 2>&1) || fail "curl: $out"
reused "$out" || fail "the inquiry's connection was not reused: $out"
grep -q '"Result":"success"' <<<"$out" || fail "the job did not succeed: $out"
wait_for_printed "$work/printer.bin" 1
printed "$work/printer.bin" | grep -q "KEPT" || fail "the job did not print"

# Clients that ask for the close get it, and no reuse.
for option in --http1.0 "-HConnection: close"; do
    out=$(curl -sv --max-time "$guard_seconds" "$option" "$base/device" "$base/device" 2>&1) || fail "curl: $out"
    grep -qi '^< Connection: close' <<<"$out" || fail "$option: the answer did not say it closes: $out"
    reused "$out" && fail "$option: the connection was reused: $out"
done

python3 -u "$(dirname "$0")/keepalive_client.py" "$server_port" || fail "kept connections misbehaved"
stop_server
echo "PASS"
