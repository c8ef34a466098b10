# Sourced by the benchmark scripts that run the server: $root, the Release build folder $build, a
# temporary folder $work removed at exit together with every process whose pid is added to $pids, and
# the helpers to build and to wait for a program's log line.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# build_release TARGET...: the targets, built in $build without the tests.
build_release() {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTRA_TESTS=OFF >/dev/null
    cmake --build "$build" -j2 --target "$@" >/dev/null
}

# wait_line FILE PATTERN: the first matching line, waiting for it (at most a minute).
wait_line() {
    for _ in $(seq 600); do
        if grep -Eq -- "$2" "$1" 2>/dev/null; then grep -E -m1 -- "$2" "$1"; return 0; fi
        sleep 0.1
    done
    echo "no '$2' in $1" >&2
    return 1
}

# bench_programs: $server and $emulator, the programs OSTRA_SERVER and OSTRA_EMULATOR name, else both
# built in Release.
bench_programs() {
    server="${OSTRA_SERVER:-}"
    emulator="${OSTRA_EMULATOR:-}"
    if [ -z "$server" ]; then
        build_release ostra-server label-printer-emulator
        server="$build/app/ostra-server"
        emulator="$build/tools/label-printer-emulator"
    fi
}

# start_bench_printer: the emulator on a free loopback port, recording nothing; sets $printer_port.
start_bench_printer() {
    "$emulator" --listen 127.0.0.1:0 --record /dev/null < /dev/null > "$work/printer.log" 2>&1 &
    pids+=($!)
    printer_port=$(wait_line "$work/printer.log" 'listening on' | sed 's/.*://')
}
