#!/bin/sh
# Runs a Windows program under Wine in the Wine prefix QD6_WINEPREFIX (the
# build's own, never the user's), made on first use. ctest runs the Windows
# tests through it, several at once: the prefix is made under a lock.
set -eu
: "${QD6_WINEPREFIX:?QD6_WINEPREFIX names the Wine prefix}"
WINEPREFIX=$QD6_WINEPREFIX
WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko to install: the programs need neither.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
