#!/bin/sh
# `make fleet-demo`: qd6tool programs the family A demo program into two
# simulated factory radios at once, a backup of each taken first. The
# backups land in ./programs/state/qd6/backups.
set -eu
build=$(cd "${1:-build}" && pwd)
examples=$(cd "$(dirname "$0")/../examples" && pwd)
here=$(pwd)
ports=$(mktemp -d "${TMPDIR:-/tmp}/qd6-fleet.XXXXXX")
pids=""

cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    for p in $pids; do wait "$p" 2>/dev/null || true; done
    rm -rf "$ports"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

for radio in radio1 radio2; do
    "$build/tools/qd6sim/qd6sim" --baud 9600 --link "$ports/$radio" >"$ports/$radio.log" 2>&1 &
    pids="$pids $!"
done
for _ in $(seq 50); do
    [ -e "$ports/radio1" ] && [ -e "$ports/radio2" ] && break
    sleep 0.1
done

mkdir -p "$here/programs/state"
XDG_STATE_HOME="$here/programs/state" "$build/qd6tool" program "$examples/DEMO-A.ROM" \
    --port "$ports/radio1" --port "$ports/radio2"
