# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all build test run clean test-sanitize fuzz-smoke bench install

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The launcher, with simulated radios on COM1 and COM2 (see README).
run: build
	./scripts/run-with-sim.sh $(BUILD)

# The test suite under address and undefined-behaviour sanitizers.
test-sanitize:
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DQD6_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

# The benchmarks (bench/RESULTS.md): a release build of their own, then one table.
BENCH_TARGETS = qd6a qd6d qd6sim qd6bench_link_a qd6bench_link_d qd6bench_term qd6bench_codec_a qd6bench_codec_d
bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQD6_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS) --target $(BENCH_TARGETS)
	./bench/run_bench.sh build-bench

clean:
	rm -rf $(BUILD) build-*

# Installs qd6, qd6a, qd6d (and qd6sim when built) and the manual page under
# $(PREFIX); DESTDIR stages the installation elsewhere.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
