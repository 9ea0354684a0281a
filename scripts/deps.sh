#!/bin/sh
# Checks for every tool and header the build, the tests and the benchmarks
# need, and installs what is missing with the system's package manager
# (apt-get or dnf, through sudo when not root). Prints nothing and changes
# nothing when all is present.
set -eu

# Each need: "check|debian-package|fedora-package". A check is a command
# name (found on PATH or in /usr/sbin) or an absolute path, which may hold
# wildcards, that must exist; several paths separated by commas are
# alternatives.
NEEDS="
cmake|cmake|cmake
pkg-config|pkg-config|pkgconf-pkg-config
make|make|make
g++|g++|gcc-c++
clang++|clang|clang
/usr/lib/llvm-*/lib/clang/*/lib/*/libclang_rt.fuzzer*.a,/usr/lib*/clang/*/lib/*/libclang_rt.fuzzer*.a|libclang-rt-dev|compiler-rt
python3|python3|python3
tmux|tmux|tmux
/usr/include/ncursesw/curses.h|libncurses-dev|ncurses-devel
/usr/include/gtest/gtest.h|libgtest-dev|gtest-devel
/usr/include/gmock/gmock.h|libgmock-dev|gmock-devel
/usr/include/benchmark/benchmark.h|libbenchmark-dev|google-benchmark-devel
/usr/include/yaml-cpp/yaml.h|libyaml-cpp-dev|yaml-cpp-devel
/usr/include/CLI/CLI.hpp|libcli11-dev|cli11-devel
/usr/include/libudev.h|libudev-dev|systemd-devel
ser2net|ser2net|ser2net
dpkg-deb|dpkg|dpkg
dpkg-shlibdeps|dpkg-dev|dpkg-dev
"

# The Windows build and its tests (make windows, test-windows,
# package-windows): only with the argument "windows".
WINDOWS_NEEDS="
x86_64-w64-mingw32-g++-posix|g++-mingw-w64-x86-64-posix|mingw64-gcc-c++
wine|wine|wine
/usr/lib/wine/wine64|wine64|wine
makensis|nsis|mingw32-nsis
zip|zip|zip
dpkg-source|dpkg-dev|dpkg-dev
/usr/src/googletest/CMakeLists.txt|googletest|gtest-devel
"
if [ "${1:-}" = windows ]; then
    NEEDS=$WINDOWS_NEEDS
fi

present() {
    case "$1" in
        /*)
            for f in $(echo "$1" | tr ',' ' '); do [ -e "$f" ] && return 0; done
            return 1 ;;
        *) command -v "$1" >/dev/null 2>&1 || [ -x "/usr/sbin/$1" ] || [ -x "/sbin/$1" ] ;;
    esac
}

# Sets deb and rpm to the packages of the needs not present.
find_missing() {
    deb=""
    rpm=""
    for need in $NEEDS; do
        check=${need%%|*}
        rest=${need#*|}
        if ! present "$check"; then
            deb="$deb ${rest%%|*}"
            rpm="$rpm ${rest#*|}"
        fi
    done
}

find_missing
[ -z "$deb" ] && exit 0

if command -v apt-get >/dev/null 2>&1; then
    tool=apt-get
    packages=$deb
elif command -v dnf >/dev/null 2>&1; then
    tool=dnf
    packages=$rpm
else
    echo "deps: no apt-get or dnf here; install these packages and run again:" >&2
    echo "deps:   Debian/Ubuntu names:$deb" >&2
    echo "deps:   Fedora names:$rpm" >&2
    exit 1
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "deps: missing packages:$packages; as root run: $tool install$packages" >&2
        exit 1
    fi
    SUDO="sudo"
fi

echo "deps: installing$packages" >&2
if [ "$tool" = apt-get ]; then
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $packages >/dev/null
else
    # shellcheck disable=SC2086
    $SUDO dnf install -y -q $packages
fi

find_missing
if [ -n "$deb" ]; then
    still=$deb
    [ "$tool" = dnf ] && still=$rpm
    echo "deps: still missing after $tool install:$still" >&2
    exit 1
fi
