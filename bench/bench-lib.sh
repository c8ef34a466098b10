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
