# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all build programs test run fleet-demo clean test-sanitize fuzz-smoke bench install deps package demos captures \
	windows test-windows package-windows deps-windows bench-windows

all: build

# Each target first installs what it needs and is missing, by group
# (scripts/deps.sh --help); nothing is printed when all is there.
DEPS = ./scripts/deps.sh

# Configuring again is quick and finds what was installed since (GoogleTest
# after `make run`, say).
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# What `make run` starts: the launcher, the two programmers, the simulator.
RUN_PROGRAMS = qd6 qd6a qd6d qd6sim

# The whole build, tests included.
build:
	@$(DEPS) build tests
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

# What is installed: the programs with their manual pages and completions.
programs:
	@$(DEPS) build
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target installed

deps:
	@$(DEPS) build tests

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The launcher, with simulated radios on COM1 and COM2 (see README): only
# the programs it starts are built.
run:
	@$(DEPS) build
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_PROGRAMS)
	./scripts/run-with-sim.sh $(BUILD)

# qd6tool programming two simulated radios at once (see README).
fleet-demo: programs
	./scripts/fleet-demo.sh $(BUILD)

# The test suite under address and undefined-behaviour sanitizers.
test-sanitize:
	@$(DEPS) build tests
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DQD6_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

# The benchmarks: a release build of their own, then one table, written to
# BENCH_RESULTS (bench/RESULTS.md is the table kept with the sources).
BENCH_TARGETS = qd6a qd6d qd6sim qd6bench_link_a qd6bench_link_d qd6bench_term qd6bench_codec_a qd6bench_codec_d \
	qd6tool qd6bench_tool_a qd6bench_tool_d
BENCH_RESULTS ?= build-bench/RESULTS.md
bench:
	@$(DEPS) build benchmarks
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQD6_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS) --target $(BENCH_TARGETS)
	./bench/run_bench.sh build-bench "$(BENCH_RESULTS)"

clean:
	rm -rf $(BUILD) build-*

# Installs the programs, their manual pages and qd6tool's shell completions
# under $(PREFIX) (make install PREFIX=$HOME/.local puts them on the PATH of
# a user); DESTDIR stages the installation elsewhere.
install: programs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Fuzz smoke run: a separate clang build with libFuzzer, address and undefined
# behaviour sanitizers; every fuzz_* target it builds runs for FUZZ_TIME
# seconds from its seed corpus fuzz/corpus/<name>/ (the name without fuzz_
# and the family suffix). A crash fails the target; its input is left in
# fuzz/artifacts/.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 30
FUZZ_CXXFLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

fuzz-smoke:
	@$(DEPS) build fuzzing
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  "-DCMAKE_CXX_FLAGS=$(FUZZ_CXXFLAGS)" -DQD6_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; found=0; mkdir -p fuzz/artifacts; \
	for bin in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  [ -f "$$bin" ] && [ -x "$$bin" ] || continue; \
	  found=1; name=$$(basename "$$bin"); target=$${name#fuzz_}; base=$${target%_[ad]}; \
	  seeds=""; for d in fuzz/corpus/$$target fuzz/corpus/$$base; do \
	    if [ -d "$$d" ]; then seeds="$$d"; break; fi; done; \
	  work=$(FUZZ_BUILD)/corpus/$$name; mkdir -p "$$work"; \
	  echo "== $$name, seeds: $${seeds:-none}"; \
	  "$$bin" -max_total_time=$(FUZZ_TIME) -print_final_stats=1 \
	    -artifact_prefix=fuzz/artifacts/$$name- "$$work" $$seeds; \
	done; \
	if [ $$found = 0 ]; then echo "no fuzz targets in $(FUZZ_BUILD)/fuzz"; exit 1; fi

# The Debian package qd6_<version>_<arch>.deb, written into $(BUILD), then
# lintian's word on it (an error fails the target).
package: programs
	@$(DEPS) packaging
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error "$(BUILD)/$$(cd $(BUILD) && ls -t qd6_*.deb | head -1)"

# Regenerates examples/DEMO-A.ROM and examples/DEMO-D.ROM with their generator.
demos: programs
	cmake --build $(BUILD) --target demos

# Retakes the README's screen captures from the programs (make test checks them).
captures: build
	./scripts/captures.py --bin $(BUILD) --update

# Windows: the programs cross-built with MinGW-w64 into build-windows/, their
# tests run under Wine (a Wine prefix of the build's own), the installer and
# a portable .zip. The cross tools, Wine and NSIS are installed for these only.
WINDOWS_BUILD ?= build-windows

deps-windows:
	@$(DEPS) windows

# yaml-cpp from the distribution's source package, built for Windows.
$(WINDOWS_BUILD)/deps/.done: | deps-windows
	JOBS=$(JOBS) ./scripts/windows-deps.sh $(WINDOWS_BUILD) cmake/mingw-w64-x86_64.cmake

$(WINDOWS_BUILD)/CMakeCache.txt: | deps-windows $(WINDOWS_BUILD)/deps/.done
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake $(CMAKE_FLAGS)

windows: deps-windows $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Windows suite under Wine; the Wine prefix is build-windows/wine-prefix.
# The end-to-end tests take the simulated radio from the Linux build.
test-windows: windows build
	cmake -S . -B $(WINDOWS_BUILD) -DQD6_HOST_BIN_DIR=$(CURDIR)/$(BUILD)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# The installer qd6-<version>-windows-x64.exe and the portable .zip, written
# into build-windows/.
package-windows: windows
	cd $(WINDOWS_BUILD) && cpack -G "NSIS;ZIP"

# The Windows rows: qd6tool.exe read and program under Wine against qd6sim
# --baud 9600, against the wire floor (bench/wine_bench.py).
bench-windows: windows build
	python3 bench/wine_bench.py --bin $(WINDOWS_BUILD) --host-bin $(CURDIR)/$(BUILD) --runs 3
