#!/usr/bin/env bash
# The JavaScript client in clients/js.
#   js_client_test.sh build SERVER EMULATOR   npm ci (TypeScript, its one dev dependency), then npm pack,
#                                             which builds dist/ with tsc and packs it (the tarball is dropped)
#   js_client_test.sh test SERVER EMULATOR    node --test: its tests against the two programs
# npm fetches from its registry only what package-lock.json pins, and only when its cache lacks it; an
# unreachable registry fails the build within a minute or two, saying so.
set -euo pipefail
step=$1
export OSTRA_SERVER=$2 OSTRA_EMULATOR=$3
cd "$(dirname "$0")/../../clients/js"

for program in node npm; do
    if ! command -v "$program" > /dev/null; then
        echo "SKIP: $program is not installed (scripts/install-deps installs it)"
        exit 77
    fi
done

case "$step" in
build)
    if ! timeout 300 npm ci --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error \
        --fetch-retries=1 --fetch-timeout=30000 --fetch-retry-mintimeout=2000 --fetch-retry-maxtimeout=5000; then
        echo "FAIL: npm ci could not install the client's dev dependencies; the npm registry must be reachable" \
            "once (later runs use npm's cache)" >&2
        exit 1
    fi
    packed=$(mktemp -d "${TMPDIR:-/tmp}/ostra-js-pack.XXXXXX")
    trap 'rm -rf "$packed"' EXIT
    npm pack --silent --pack-destination "$packed"
    contents=$(tar -tzf "$packed"/*.tgz)
    grep -qx 'package/dist/index.js' <<< "$contents" || { echo "FAIL: the package lacks dist/index.js" >&2; exit 1; }
    ;;
test)
    npm test
    ;;
*)
    echo "usage: js_client_test.sh build|test OSTRA_SERVER LABEL_PRINTER_EMULATOR" >&2
    exit 2
    ;;
esac
