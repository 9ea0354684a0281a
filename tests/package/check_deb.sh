#!/bin/sh
# Builds the Debian package from the build tree (as `make package` does), then
# unpacks it into a scratch root with dpkg-deb and runs the programs from there.
#   check_deb.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qd6-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack did not build the package"
fi
arch=$(dpkg --print-architecture)
set -- "$work"/out/qd6_*_"$arch".deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    fail "no single qd6_<version>_$arch.deb in: $(ls "$work/out")"
fi
deb=$1
echo "built $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
    *libncursesw6*) ;;
    *) fail "Depends names no libncursesw6: $depends" ;;
esac
case "$depends" in
    *libstdc++6*) ;;
    *) fail "Depends names no libstdc++6: $depends" ;;
esac

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/qd6 usr/bin/qd6a usr/bin/qd6d usr/bin/qd6sim; do
    [ -x "$root/$f" ] || fail "$f is missing or not executable"
    if ldd "$root/$f" | grep -q 'not found'; then
        fail "$f needs a library that is not there: $(ldd "$root/$f" | grep 'not found')"
    fi
done
for f in usr/share/man/man1/qd6.1 usr/share/man/man1/qd6sim.1 usr/share/doc/qd6/README.md \
         usr/share/doc/qd6/examples/DEMO-A.ROM usr/share/doc/qd6/examples/DEMO-D.ROM; do
    [ -f "$root/$f" ] || fail "$f is missing"
done

"$root/usr/bin/qd6" --help >"$work/qd6.txt" || fail "qd6 --help ended with status $?"
grep -q '^Usage: qd6 ' "$work/qd6.txt" || fail "qd6 --help printed: $(cat "$work/qd6.txt")"
"$root/usr/bin/qd6sim" --help >"$work/qd6sim.txt" || fail "qd6sim --help ended with status $?"
grep -q '^Usage: qd6sim' "$work/qd6sim.txt" || fail "qd6sim --help printed: $(cat "$work/qd6sim.txt")"
# qd6tool, when built, runs its family builds from its own directory: the
# unpacked root's, with a program from the package's own examples.
if [ -x "$build/qd6tool" ]; then
    for f in usr/bin/qd6tool usr/bin/qd6tool-a usr/bin/qd6tool-d usr/share/man/man1/qd6tool.1; do
        [ -e "$root/$f" ] || fail "$f is missing"
    done
    "$root/usr/bin/qd6tool" show "$root/usr/share/doc/qd6/examples/DEMO-D.ROM" >"$work/show.txt" ||
        fail "qd6tool show ended with status $?"
    grep -q 'KL640(D/E/F)' "$work/show.txt" || fail "qd6tool show printed: $(head -3 "$work/show.txt")"
fi
echo "PASS: $(basename "$deb") unpacks and its programs run; Depends: $depends"
