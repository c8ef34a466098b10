#!/usr/bin/env bash
# ostra-server as a user starts it: a first start writes a default configuration (also over an empty
# file a killed start left, and removes the new file it left beside), a job posted the moment the port
# accepts finds its printer, a second copy on the same home folder is refused, a port held by another
# program ends the start with the message, and SIGINT and SIGTERM stop the server cleanly.
# Usage: startup_test.sh OSTRA_SERVER LABEL_PRINTER_EMULATOR
SERVER=$1
EMULATOR=$2
source "$(dirname "$0")/lib.sh"

# A wrong command line is refused with the usage text.
code=0
"$SERVER" --bogus > "$work/usage.log" 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "unknown option ended with $code"
grep -q 'Usage: ostra-server \[--home DIR\] \[--headless\]' "$work/usage.log" || fail "no usage text"

# First start without --home: the XDG folder is made and gets a default tessaro.ini.
export XDG_CONFIG_HOME="$work/config"
"$SERVER" --headless > "$work/first.log" 2>&1 &
first_pid=$!
pids+=("$first_pid")
wait_for_line "$work/first.log" 'listening on port|already using the listening port' > /dev/null
grep -q "wrote a default one to $work/config/ostra-server/tessaro.ini" "$work/first.log" || fail "default not announced"
grep -q '^ListenPort=18080' "$work/config/ostra-server/tessaro.ini" || fail "default port not written"
grep -q '^RestrictPublic=1' "$work/config/ostra-server/tessaro.ini" || fail "default peer rule not written"
if grep -q 'listening on port 18080 with 0 printer' "$work/first.log"; then
    kill -INT "$first_pid"
    code=0
    wait "$first_pid" || code=$?
    [ "$code" -eq 0 ] || fail "SIGINT ended the server with $code"
    grep -q 'SIGINT received, stopping' "$work/first.log" || fail "SIGINT not reported"
else
    # Another program on this computer holds the default port: the start must say so and end.
    code=0
    wait "$first_pid" || code=$?
    [ "$code" -eq 1 ] || fail "port in use ended the server with $code"
fi
unset XDG_CONFIG_HOME

# An empty tessaro.ini (what a start killed while writing the default used to leave) counts as missing:
# the default is written, through a new file renamed into place (a second name of the empty file keeps
# seeing it empty), and the start says so.
mkdir -p "$work/empty"
: > "$work/empty/tessaro.ini"
ln "$work/empty/tessaro.ini" "$work/empty/witness"
# A start killed while writing leaves its new file beside the ini file too: the next start removes it.
echo '[Tessaro]' > "$work/empty/.tessaro.ini.k1LLed"
"$SERVER" --home "$work/empty" --headless > "$work/empty.log" 2>&1 &
empty_pid=$!
pids+=("$empty_pid")
wait_for_line "$work/empty.log" 'listening on port|already using the listening port' > /dev/null
grep -q "the configuration file was empty; wrote a default one to $work/empty/tessaro.ini" "$work/empty.log" ||
    fail "empty configuration not rewritten and announced"
grep -q '^ListenPort=18080' "$work/empty/tessaro.ini" || fail "default not written over the empty file"
[ ! -s "$work/empty/witness" ] || fail "the default was written into the empty file in place"
[ ! -e "$work/empty/.tessaro.ini.k1LLed" ] || fail "the new file a killed start left is still there"
kill -TERM "$empty_pid" 2>/dev/null || true
wait "$empty_pid" 2>/dev/null || true

# Jobs posted at the first moment the port accepts a connection find their printer: the printers are
# loaded before the port opens.
start_emulator early
early_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
write_home "$work/early" "$emulator_port"
sed -i "s/^ListenPort=0/ListenPort=$early_port/" "$work/early/tessaro.ini"
# The client polls the port before the server starts, so that it cannot come late.
python3 - "$early_port" "$guard_seconds" > "$work/early.answer" 2>&1 <<'PYTHON' &
import socket, sys, time
port, guard = int(sys.argv[1]), float(sys.argv[2])
body = b'{"id":3,"functions":{"func0":{"printBuffer":[]}}}'
request = b"POST /OstraServer/Printer1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body)
print("polling", flush=True)
deadline = time.monotonic() + guard
first = None
while first is None and time.monotonic() < deadline:
    try:
        first = socket.create_connection(("127.0.0.1", port), timeout=guard)
    except OSError:
        time.sleep(0.001)
# The first connection and eleven more at once, as pages opened at login post.
clients = [first] + [socket.create_connection(("127.0.0.1", port), timeout=guard) for _ in range(11)]
for client in clients:
    client.sendall(request)
for client in clients:
    answer = b""
    while True:
        chunk = client.recv(65536)
        if not chunk:
            break
        answer += chunk
    print("answer:", answer.decode(errors="replace").replace("\r\n", " "), flush=True)
PYTHON
client_pid=$!
pids+=("$client_pid")
wait_for_line "$work/early.answer" polling > /dev/null
"$SERVER" --home "$work/early" --headless > "$work/early.log" 2>&1 &
early_pid=$!
pids+=("$early_pid")
wait "$client_pid" || true
[ "$(grep -c '^answer: .*"Result":"ready"' "$work/early.answer")" -eq 12 ] ||
    fail "jobs posted as the port opened were not all accepted: $(cat "$work/early.answer")"
kill -TERM "$early_pid" 2>/dev/null || true
wait "$early_pid" 2>/dev/null || true

# A second copy on the same home folder is refused while the first serves.
start_emulator printer
write_home "$work/home" "$emulator_port"
start_server "$work/home"
code=0
"$SERVER" --home "$work/home" --headless > "$work/second.log" 2>&1 || code=$?
[ "$code" -eq 18 ] || fail "second copy ended with $code"
grep -q "already running with the home folder $work/home" "$work/second.log" || fail "second copy not explained"
curl -sS --max-time "$guard_seconds" "http://127.0.0.1:$server_port/OstraServer/device" | grep -q "VELD Ostra Server" ||
    fail "first copy no longer serves"

# Another program on the configured port: the start ends with the message and nothing else listens.
write_home "$work/busy" "$emulator_port"
sed -i "s/^ListenPort=0/ListenPort=$emulator_port/" "$work/busy/tessaro.ini"
code=0
"$SERVER" --home "$work/busy" --headless > "$work/busy.log" 2>&1 || code=$?
[ "$code" -eq 1 ] || fail "busy port ended the server with $code"
grep -q 'Another application is already using the listening port.' "$work/busy.log" || fail "busy port not explained"
grep -q "Change the listening port and restart Ostra Server" "$work/busy.log" || fail "busy port message incomplete"
grep -q "Ostra Server will exit." "$work/busy.log" || fail "busy port message incomplete"

# SIGTERM stops the first copy with exit code 0.
stop_server
grep -q 'SIGTERM received, stopping' "$work/server.log" || fail "SIGTERM not reported"
echo "PASS"
