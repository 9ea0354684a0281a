#!/bin/sh
# `make package-windows` checked: the portable .zip holds the programs side by
# side with the README and the demo programs; the installer, run silently
# under Wine in a prefix of its own, installs them with the Start menu entry
# and an uninstaller, and the uninstaller takes them away again.
set -eu
BUILD=$(realpath "$1")
WINE_RUN=$(realpath "$2")
cd "$BUILD"
cpack -G "NSIS;ZIP" >/dev/null
zip=$(ls qd6-*-windows-x64.zip)
setup=$(ls qd6-*-windows-x64.exe)
work=$(mktemp -d)
export QD6_WINEPREFIX="$work/prefix"
cleanup() {
    WINEPREFIX="$QD6_WINEPREFIX" wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
[ -n "${QD6_KEEP:-}" ] || trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# qd6tool comes along when it was built.
tool=""
[ -f qd6tool.exe ] && tool="bin/qd6tool.exe"

top=${zip%.zip}
listing=$(unzip -Z1 "$zip")
for f in bin/qd6.exe bin/qd6a.exe bin/qd6d.exe $tool doc/README.md doc/examples/DEMO-A.ROM doc/examples/DEMO-D.ROM; do
    echo "$listing" | grep -qx "$top/$f" || fail "$zip lacks $f"
done

sh "$WINE_RUN" "$setup" /S '/D=C:\qd6' || fail "the installer failed"
WINEPREFIX="$QD6_WINEPREFIX" wineserver -w
root="$QD6_WINEPREFIX/drive_c/qd6"
for f in bin/qd6.exe bin/qd6a.exe bin/qd6d.exe $tool doc/README.md Uninstall.exe; do
    [ -f "$root/$f" ] || fail "the installation lacks $f"
done
find "$QD6_WINEPREFIX/drive_c" -name 'qd6 KL640 programmer.lnk' | grep -q . || fail "no Start menu entry"

sh "$WINE_RUN" "$root/Uninstall.exe" /S || fail "the uninstaller failed"
WINEPREFIX="$QD6_WINEPREFIX" wineserver -w
[ ! -e "$root/bin/qd6.exe" ] || fail "the uninstaller left the programs"
find "$QD6_WINEPREFIX/drive_c" -name 'qd6 KL640 programmer.lnk' | grep -q . && fail "the Start menu entry stayed"
echo "PASS: $zip, $setup ($(stat -c %s "$setup") bytes)"
