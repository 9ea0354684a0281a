#!/bin/sh
# scripts/deps.sh with a package manager that only records what it is asked:
# --help, --dry-run and a word it does not know install nothing; a group
# installs what is missing of that group only, with apt's own output shown.
#   check_deps.sh SOURCE_DIR
set -eu
deps="$1/scripts/deps.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qd6-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# A PATH of the few tools the script uses, a root `id`, and an apt-get that
# writes its arguments down; cmake, g++, clang and the others are missing.
bin="$work/bin"
mkdir "$bin"
for t in sh tr cat awk; do ln -s "$(command -v "$t")" "$bin/$t"; done
printf '#!/bin/sh\necho 0\n' >"$bin/id"
printf '#!/bin/sh\necho "$*" >>"%s"\necho "apt progress"\n' "$work/apt.log" >"$bin/apt-get"
printf '#!/bin/sh\nwhile [ "${1#*=}" != "$1" ]; do export "$1"; shift; done\nexec "$@"\n' >"$bin/env"
chmod +x "$bin/id" "$bin/apt-get" "$bin/env"

# run EXPECTED_STATUS ARGS...: output in $work/out.
run() {
    want=$1
    shift
    : >"$work/apt.log"
    status=0
    PATH="$bin" "$bin/sh" "$deps" "$@" >"$work/out" 2>&1 || status=$?
    [ "$status" -eq "$want" ] || fail "deps.sh $* ended with status $status, not $want: $(cat "$work/out")"
}

for args in "--help" "--dry-run" "--dry-run build" "bogus" "--bogus" "" "build --frobnicate"; do
    # shellcheck disable=SC2086
    case "$args" in --help|--dry-run*) want=0 ;; *) want=2 ;; esac
    # shellcheck disable=SC2086
    run "$want" $args
    [ ! -s "$work/apt.log" ] || fail "deps.sh $args ran apt-get: $(cat "$work/apt.log")"
done

run 0 --dry-run
for group in build tests fuzzing benchmarks packaging windows; do
    grep -q "^$group: " "$work/out" || fail "--dry-run lists no group $group: $(cat "$work/out")"
done
grep -q "^build: cmake(missing) " "$work/out" || fail "--dry-run marks no missing cmake: $(cat "$work/out")"

# Still missing afterwards (the fake installs nothing): status 1, but apt-get
# was asked for the build group's packages alone, its output not hidden.
run 1 build
grep -q '^install -y --no-install-recommends cmake make g++ pkg-config ' "$work/apt.log" ||
    fail "apt-get was asked: $(cat "$work/apt.log")"
for other in clang libbenchmark-dev ser2net lintian tmux wine; do
    ! grep -qw -- "$other" "$work/apt.log" || fail "make run's group installs $other: $(cat "$work/apt.log")"
done
grep -q "apt progress" "$work/out" || fail "apt-get's output was not shown: $(cat "$work/out")"
grep -q "still missing" "$work/out" || fail "no word on what is still missing: $(cat "$work/out")"

[ "$failed" -eq 0 ] && echo "PASS: deps.sh asks for what it is told and nothing else"
exit "$failed"
