# The commands of the project; each installs what it needs first.
BUILD ?= build
JOBS ?= $(shell nproc)
# The fuzz build (clang with sanitizers) and the time each fuzz target runs in `make fuzz`.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 180

# The four programs: skyloom and the programs that run beside it. `run` builds only these, so a
# first start does not wait for the tests to compile.
PROGRAMS := skyloom skyloom-batch terra waitmark.exe
# `install` puts the programs and their desktop files under PREFIX (DESTDIR, when set, before it).
PREFIX ?= /usr/local

.PHONY: run test bench build configure fuzz deps clean install package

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

# The installed programs need only themselves and the desktop files, not the tests.
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS) skyloom_desktop_files
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, skyloom_<version>_amd64.deb, in the build folder.
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS) skyloom_desktop_files
	cd $(BUILD) && cpack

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
