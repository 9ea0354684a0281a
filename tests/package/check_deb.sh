#!/bin/sh
# Builds the Debian package from the build tree (as `make package` does), then
# unpacks it into a scratch root with dpkg-deb and runs the programs from there;
# lintian, where it is installed (make package installs it), finds no error.
#   check_deb.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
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
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is $(dpkg-deb -f "$deb" Version), not $version"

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
for f in usr/share/man/man1/qd6.1.gz usr/share/man/man1/qd6sim.1.gz usr/share/doc/qd6/README.md \
         usr/share/doc/qd6/copyright usr/share/doc/qd6/changelog.gz \
         usr/share/doc/qd6/examples/DEMO-A.ROM usr/share/doc/qd6/examples/DEMO-D.ROM; do
    [ -f "$root/$f" ] || fail "$f is missing"
done
# man qd6a and man qd6d open qd6's page.
for f in qd6a qd6d; do
    [ "$(readlink "$root/usr/share/man/man1/$f.1.gz")" = qd6.1.gz ] || fail "$f.1.gz is no link to qd6.1.gz"
done
gzip -dc "$root/usr/share/doc/qd6/changelog.gz" | head -1 | grep -q "^qd6 ($version) " ||
    fail "the changelog's latest entry is not for $version: $(gzip -dc "$root/usr/share/doc/qd6/changelog.gz" | head -1)"

"$root/usr/bin/qd6" --help >"$work/qd6.txt" || fail "qd6 --help ended with status $?"
grep -q '^Usage: qd6 ' "$work/qd6.txt" || fail "qd6 --help printed: $(cat "$work/qd6.txt")"
"$root/usr/bin/qd6sim" --help >"$work/qd6sim.txt" || fail "qd6sim --help ended with status $?"
grep -q '^Usage: qd6sim' "$work/qd6sim.txt" || fail "qd6sim --help printed: $(cat "$work/qd6sim.txt")"
# qd6tool, when built, is one program for both families: it runs from the
# unpacked root with the package's own examples of each, and no helper
# program comes with it.
if [ -x "$build/qd6tool" ]; then
    for f in usr/bin/qd6tool usr/share/man/man1/qd6tool.1.gz \
             usr/share/bash-completion/completions/qd6tool usr/share/zsh/vendor-completions/_qd6tool \
             usr/share/fish/vendor_completions.d/qd6tool.fish; do
        [ -e "$root/$f" ] || fail "$f is missing"
    done
    [ ! -e "$root/usr/libexec/qd6" ] || fail "usr/libexec/qd6 is in the package"
    for fam in A D; do
        "$root/usr/bin/qd6tool" show "$root/usr/share/doc/qd6/examples/DEMO-$fam.ROM" >"$work/show.txt" ||
            fail "qd6tool show DEMO-$fam.ROM ended with status $?"
        title='KL640(D/E/F)'
        [ $fam = A ] && title='KL640(A/B/C)'
        grep -qF "$title" "$work/show.txt" || fail "qd6tool show DEMO-$fam.ROM printed: $(head -3 "$work/show.txt")"
    done
fi
if command -v lintian >/dev/null 2>&1; then
    lintian "$deb" >"$work/lintian.txt" 2>&1 || true
    # As root lintian says it should not be run so: no finding of the package's.
    grep -v 'running with root privileges' "$work/lintian.txt" || true
    ! grep -q '^E: ' "$work/lintian.txt" || fail "lintian finds errors in $(basename "$deb")"
else
    echo "lintian is not installed (make package installs it): the package was not held against it"
fi
echo "PASS: $(basename "$deb") unpacks and its programs run; Depends: $depends"
