#!/bin/sh
# Checks for every tool and header the build, the tests and the benchmarks
# need, and installs what is missing with the system's package manager.
# Prints nothing and changes nothing when all is present.
set -eu

# Each need: "check|debian-package|fedora-package". A check is a command
# name (found on PATH or in /usr/sbin) or an absolute path that must exist.
NEEDS="
cmake|cmake|cmake
make|make|make
g++|g++|gcc-c++
clang++|clang|clang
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
"

present() {
    case "$1" in
        /*) [ -e "$1" ] ;;
        *) command -v "$1" >/dev/null 2>&1 || [ -x "/usr/sbin/$1" ] || [ -x "/sbin/$1" ] ;;
    esac
}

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
[ -z "$deb" ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO="sudo"
    else
        echo "deps: missing packages:$deb; run as root: apt-get install$deb" >&2
        exit 1
    fi
fi

if command -v apt-get >/dev/null 2>&1; then
    echo "deps: installing$deb" >&2
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $deb >/dev/null
elif command -v dnf >/dev/null 2>&1; then
    echo "deps: installing$rpm" >&2
    # shellcheck disable=SC2086
    $SUDO dnf install -y -q $rpm
else
    echo "deps: no apt-get or dnf here; install these packages (Debian names):$deb" >&2
    exit 1
fi
