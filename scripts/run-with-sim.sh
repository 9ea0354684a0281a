#!/bin/sh
# `make run`: the launcher with a simulated radio on COM1 and another on COM2.
# Programs saved from the tool go to ./programs; each simulated radio keeps its
# EEPROM there between runs (radio-com1.bin, radio-com2.bin). A radio with no
# saved EEPROM starts with its demo program: family A on COM1, family D on
# COM2 (examples/DEMO-A.ROM, examples/DEMO-D.ROM).
set -eu
build=$(cd "${1:-build}" && pwd)
examples=$(cd "$(dirname "$0")/../examples" && pwd)
here=$(pwd)
programs="$here/programs"
mkdir -p "$programs"
ports=$(mktemp -d "${TMPDIR:-/tmp}/qd6-run.XXXXXX")
pids=""

cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    for p in $pids; do wait "$p" 2>/dev/null || true; done
    rm -rf "$ports"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

start_radio() {  # name demo-file
    eeprom="$programs/radio-$1.bin"
    image="$examples/$2"
    [ -f "$eeprom" ] && image="$eeprom"
    "$build/tools/qd6sim/qd6sim" --image "$image" --save "$eeprom" --link "$ports/$1" \
        >"$ports/$1.log" 2>&1 &
    pids="$pids $!"
}

start_radio com1 DEMO-A.ROM
start_radio com2 DEMO-D.ROM
for _ in $(seq 50); do
    [ -e "$ports/com1" ] && [ -e "$ports/com2" ] && break
    sleep 0.1
done
if [ ! -e "$ports/com1" ] || [ ! -e "$ports/com2" ]; then
    echo "the simulated radios did not start:" >&2
    cat "$ports"/*.log >&2
    exit 1
fi

cd "$programs"
QD6_COM1="$ports/com1" QD6_COM2="$ports/com2" "$build/qd6"
