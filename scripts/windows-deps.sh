#!/bin/sh
# Builds the libraries the Windows programs need and the distribution has no
# cross-built package of (yaml-cpp) from the distribution's own source
# package, into BUILD_DIR/deps (the prefix CMake is given), and stages CLI11's
# headers there. apt-get fetches the sources with a source list derived from
# the system's own and a list folder of its own: the system's configuration
# and package lists are left as they are. Does nothing when all is there.
set -eu
BUILD_DIR=$(realpath -m "$1")
TOOLCHAIN=$(realpath "$2")
JOBS=${JOBS:-4}
PREFIX=$BUILD_DIR/deps
WORK=$BUILD_DIR/deps-src
[ -f "$PREFIX/.done" ] && exit 0
mkdir -p "$WORK/lists/partial" "$PREFIX/include"

# CLI11 is headers only: the distribution's are used as they are.
rm -rf "$PREFIX/include/CLI"
cp -r /usr/include/CLI "$PREFIX/include/CLI"

# The system's sources, as deb-src entries, in one deb822 file of our own.
SOURCES=$WORK/sources.sources
: >"$SOURCES"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -e 's/^Types:.*$/Types: deb-src/' "$f" >>"$SOURCES"
    printf '\n' >>"$SOURCES"
done
if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | while read -r _ rest; do
        set -- $rest
        uri=$1; suite=$2; shift 2
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$uri" "$suite" "$*"
    done >>"$SOURCES"
fi
APT_OPTS="-o Dir::Etc::SourceList=$SOURCES -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists=$WORK/lists"
# shellcheck disable=SC2086
apt-get $APT_OPTS -qq update
cd "$WORK"
rm -rf yaml-cpp-src yaml-cpp_*
# shellcheck disable=SC2086
apt-get $APT_OPTS -qq source --download-only yaml-cpp
dpkg-source -x yaml-cpp_*.dsc yaml-cpp-src >/dev/null

cmake -S yaml-cpp-src -B yaml-cpp-build -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
    -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF >/dev/null
cmake --build yaml-cpp-build -j "$JOBS" >/dev/null
cmake --install yaml-cpp-build >/dev/null
touch "$PREFIX/.done"
