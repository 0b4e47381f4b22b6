# The four commands of the project; each installs what it needs first.
BUILD ?= build
JOBS ?= $(shell nproc)

# The four programs: skyloom and the programs that run beside it. `run` builds only these, so a
# first start does not wait for the tests to compile.
PROGRAMS := skyloom skyloom-batch terra waitmark.exe

.PHONY: run test bench build configure deps clean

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

clean:
	rm -rf $(BUILD)
