# The four commands of the project; each installs what it needs first.
BUILD ?= build
JOBS ?= $(shell nproc)
# The fuzz build (clang with sanitizers) and the time each fuzz target runs in `make fuzz`.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 180

# The four programs: skyloom and the programs that run beside it. `run` builds only these, so a
# first start does not wait for the tests to compile.
PROGRAMS := skyloom skyloom-batch terra waitmark.exe

.PHONY: run test bench build configure fuzz deps clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSKYLOOM_BENCH=OFF >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)
	$(BUILD)/bin/skyloom

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSKYLOOM_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@bench/run

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DSKYLOOM_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
