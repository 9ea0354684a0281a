#!/bin/sh
# Installs what a part of the work needs, by group, with the system's package
# manager (apt-get or dnf, through sudo when not root); each make target asks
# for its own groups only. Prints nothing and changes nothing when all is
# present. See --help.
set -eu

usage() {
    cat <<'EOF'
Usage: scripts/deps.sh [--dry-run] GROUP...
       scripts/deps.sh --dry-run            (every group)

Installs what is missing of the named groups with apt-get (Debian, Ubuntu) or
dnf (Fedora), through sudo when not run as root; with nothing missing it
prints nothing. The make targets name their groups themselves:

  build      building and running the programs (make run, make build)
  tests      the test suite (make test, make test-sanitize)
  fuzzing    the clang and libFuzzer build (make fuzz-smoke)
  benchmarks Google Benchmark and what the benchmarks run (make bench)
  packaging  the Debian package and its checks (make package)
  windows    the Windows cross build, its tests under Wine and its installer
             (make windows, make test-windows, make package-windows)

  --dry-run  list the packages of the groups and which are missing; install nothing
  --help     this text
EOF
}

# Each need of a group: "check|debian-package|fedora-package". A check is a
# command name (found on PATH or in /usr/sbin) or an absolute path, which may
# hold wildcards, that must exist; several paths separated by commas are
# alternatives.
group_needs() {
    case "$1" in
        build) echo "
cmake|cmake|cmake
make|make|make
g++|g++|gcc-c++
pkg-config|pkg-config|pkgconf-pkg-config
/usr/include/ncursesw/curses.h|libncurses-dev|ncurses-devel
/usr/include/yaml-cpp/yaml.h|libyaml-cpp-dev|yaml-cpp-devel
/usr/include/CLI/CLI.hpp|libcli11-dev|cli11-devel
/usr/include/libudev.h|libudev-dev|systemd-devel
/usr/include/openssl/ssl.h|libssl-dev|openssl-devel
openssl|openssl|openssl" ;;
        tests) echo "
/usr/include/gtest/gtest.h|libgtest-dev|gtest-devel
/usr/include/gmock/gmock.h|libgmock-dev|gmock-devel
python3|python3|python3
tmux|tmux|tmux
ser2net|ser2net|ser2net
dpkg-deb|dpkg|dpkg
dpkg-shlibdeps|dpkg-dev|dpkg-dev
file|file|file" ;;
        fuzzing) echo "
clang++|clang|clang
/usr/lib/llvm-*/lib/clang/*/lib/*/libclang_rt.fuzzer*.a,/usr/lib*/clang/*/lib/*/libclang_rt.fuzzer*.a|libclang-rt-dev|compiler-rt" ;;
        benchmarks) echo "
/usr/include/benchmark/benchmark.h|libbenchmark-dev|google-benchmark-devel
ser2net|ser2net|ser2net" ;;
        packaging) echo "
dpkg-deb|dpkg|dpkg
dpkg-shlibdeps|dpkg-dev|dpkg-dev
file|file|file
gzip|gzip|gzip
lintian|lintian|lintian" ;;
        windows) echo "
cmake|cmake|cmake
make|make|make
/usr/include/CLI/CLI.hpp|libcli11-dev|cli11-devel
x86_64-w64-mingw32-g++-posix|g++-mingw-w64-x86-64-posix|mingw64-gcc-c++
wine|wine|wine
/usr/lib/wine/wine64|wine64|wine
makensis|nsis|mingw32-nsis
zip|zip|zip
dpkg-source|dpkg-dev|dpkg-dev
/usr/src/googletest/CMakeLists.txt|googletest|gtest-devel" ;;
        *) return 1 ;;
    esac
}
ALL_GROUPS="build tests fuzzing benchmarks packaging windows"

present() {
    case "$1" in
        /*)
            for f in $(echo "$1" | tr ',' ' '); do [ -e "$f" ] && return 0; done
            return 1 ;;
        *) command -v "$1" >/dev/null 2>&1 || [ -x "/usr/sbin/$1" ] || [ -x "/sbin/$1" ] ;;
    esac
}

# Adds word $2 to the list in variable $1 unless it is there already.
add_once() {
    eval "list=\$$1"
    case " $list " in *" $2 "*) ;; *) eval "$1=\"\$list \$2\"" ;; esac
}

# Sets deb and rpm to the packages of the groups' needs not present.
find_missing() {
    deb=""
    rpm=""
    for group in "$@"; do
        for need in $(group_needs "$group"); do
            check=${need%%|*}
            rest=${need#*|}
            if ! present "$check"; then
                add_once deb "${rest%%|*}"
                add_once rpm "${rest#*|}"
            fi
        done
    done
}

# --dry-run: each group's packages, the missing ones marked.
list_groups() {
    for group in "$@"; do
        line=""
        for need in $(group_needs "$group"); do
            rest=${need#*|}
            package=${rest%%|*}
            [ "$tool" = dnf ] && package=${rest#*|}
            present "${need%%|*}" || package="$package(missing)"
            line="$line $package"
        done
        echo "$group:$line"
    done
}

dry_run=0
groups=""
for arg in "$@"; do
    case "$arg" in
        --help|-h) usage; exit 0 ;;
        --dry-run|-n) dry_run=1 ;;
        -*) echo "deps: unknown option $arg (see scripts/deps.sh --help)" >&2; exit 2 ;;
        *)
            if ! group_needs "$arg" >/dev/null; then
                echo "deps: unknown group $arg; the groups: $ALL_GROUPS" >&2
                exit 2
            fi
            add_once groups "$arg" ;;
    esac
done

tool=""
if command -v apt-get >/dev/null 2>&1; then
    tool=apt-get
elif command -v dnf >/dev/null 2>&1; then
    tool=dnf
fi

if [ "$dry_run" = 1 ]; then
    # shellcheck disable=SC2086
    list_groups ${groups:-$ALL_GROUPS}
    exit 0
fi
if [ -z "$groups" ]; then
    usage >&2
    exit 2
fi

# shellcheck disable=SC2086
find_missing $groups
[ -z "$deb" ] && exit 0

case "$tool" in
    apt-get) packages=$deb ;;
    dnf) packages=$rpm ;;
    *)
        echo "deps: no apt-get or dnf here; install these packages and run again:" >&2
        echo "deps:   Debian/Ubuntu names:$deb" >&2
        echo "deps:   Fedora names:$rpm" >&2
        exit 1 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "deps: missing packages:$packages; as root run: $tool install$packages" >&2
        exit 1
    fi
    SUDO="sudo"
fi

echo "deps: for$groups, installing:$packages${SUDO:+ (through sudo)}" >&2
if [ "$tool" = apt-get ]; then
    $SUDO apt-get update
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $packages
else
    # shellcheck disable=SC2086
    $SUDO dnf install -y --setopt=install_weak_deps=False $packages
fi

# shellcheck disable=SC2086
find_missing $groups
if [ -n "$deb" ]; then
    still=$deb
    [ "$tool" = dnf ] && still=$rpm
    echo "deps: still missing after $tool install:$still" >&2
    exit 1
fi
