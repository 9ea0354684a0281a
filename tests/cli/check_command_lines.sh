#!/bin/sh
# The programs' own command lines, as a user meets them in a shell: --version
# gives the project's one version number under the program's name, --help
# ends with status 0 and names the program, a word a program does not take
# is refused before anything is drawn; qd6tool's bash completion offers its
# commands and a command's options.
#   check_command_lines.sh BUILD_DIR VERSION SOURCE_DIR
set -eu
build=$1
version=$2
source_dir=$3
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0

fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# run EXPECTED_STATUS PROGRAM ARGS...: output in $out and $err.
run() {
    want=$1
    shift
    status=0
    "$@" </dev/null >"$out" 2>"$err" || status=$?
    [ "$status" -eq "$want" ] || fail "$* ended with status $status, not $want: $(cat "$out" "$err")"
}

programs="qd6 qd6a qd6d tools/qd6sim/qd6sim"
[ -x "$build/qd6tool" ] && programs="$programs qd6tool"
for p in $programs; do
    name=$(basename "$p")
    run 0 "$build/$p" --version
    [ "$(cat "$out")" = "$name $version" ] || fail "$name --version printed '$(cat "$out")', not '$name $version'"
    run 0 "$build/$p" --help
    head -1 "$out" | grep -q "^Usage: $name\b" || fail "$name --help begins: $(head -1 "$out")"
done

# The launcher takes no argument of its own.
run 2 "$build/qd6" bogus
[ ! -s "$out" ] || fail "qd6 bogus printed on the standard output: $(cat "$out")"
grep -q "unknown argument 'bogus'" "$err" || fail "qd6 bogus said: $(cat "$err")"
# A programmer's bad option word still gets the usage text and status 1.
for p in qd6a qd6d; do
    run 1 "$build/$p" -X1
    head -1 "$out" | grep -q '^Usage: qd6 \[option\[type\]\[port\]\]$' || fail "$p -X1 printed: $(head -1 "$out")"
done

# complete WORD...: what bash completion offers for the last word.
complete_line() {
    bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _qd6tool; echo "${COMPREPLY[*]}"' \
        complete "$source_dir/packaging/completions/qd6tool.bash" "$@"
}
if [ -x "$build/qd6tool" ] && command -v bash >/dev/null 2>&1; then
    got=$(complete_line "$build/qd6tool" ex)
    [ "$got" = "export export-csv" ] || fail "completing 'qd6tool ex' offered: $got"
    got=$(complete_line "$build/qd6tool" --family d program --no)
    [ "$got" = "--no-backup" ] || fail "completing 'qd6tool program --no' offered: $got"
    got=$(complete_line "$build/qd6tool" show --family "")
    [ "$got" = "a d" ] || fail "completing 'qd6tool show --family' offered: $got"
fi

[ "$failed" -eq 0 ] && echo "PASS: --version, --help and refused arguments of: $programs"
exit "$failed"
