# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build test run clean test-sanitize fuzz-smoke bench install

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	./$(BUILD)/qd6a

clean:
	rm -rf $(BUILD) build-*

# Fuzz smoke run: a separate clang build with libFuzzer, address and undefined
# behaviour sanitizers; every fuzz_* target it builds runs for FUZZ_TIME
# seconds from its seed corpus fuzz/corpus/<name>/ (the name without fuzz_
# and the family suffix). A crash fails the target; its input is left in
# fuzz/artifacts/.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 30
FUZZ_CXXFLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

fuzz-smoke:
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
