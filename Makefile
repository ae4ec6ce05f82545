# Short commands around CMake. `make run` builds and starts the browser on
# the shipped sample database; `make test` builds and runs every test, once
# plainly and once under the address and undefined-behaviour sanitizers;
# `make fuzz` builds the fuzz targets with clang and runs each of them.
# All first check for the Debian packages they need (.ci/packages).
BUILD ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
FUZZ_WORK ?= $(FUZZ_BUILD)/corpus
FUZZ_TARGETS ?=
SOURCES = $(shell find textkit karvello vantrel tools tests bench fuzz -name '*.cpp' -o -name '*.hpp')
NEED = .ci/need-packages

.PHONY: all build run vantrel test test-plain test-asan package fuzz fuzz-build format format-check clean

all: build

build:
	$(NEED) run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/bin/karvello

test:
	$(NEED) run test
	$(MAKE) format-check test-plain test-asan

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=ON -DKV_WERROR=ON
	cmake --build $(BUILD) -j$(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_TESTS=ON -DKV_WERROR=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The Debian package of a Release build: $(RELEASE_BUILD)/karvello_*.deb.
package:
	$(NEED) run package
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF
	cmake --build $(RELEASE_BUILD) -j$(JOBS)
	cd $(RELEASE_BUILD) && cpack -G DEB

# Each target for FUZZ_SECONDS on FUZZ_JOBS processes; new corpus entries go
# to FUZZ_WORK (inside the build directory), failing inputs to fuzz/findings/.
fuzz: fuzz-build
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_WORK) $(FUZZ_TARGETS)

fuzz-build:
	$(NEED) run fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKV_FUZZ=ON -DKV_TESTS=OFF
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j$(JOBS)

format:
	clang-format -i $(SOURCES)

format-check:
	@echo "clang-format: checking $(words $(SOURCES)) files"
	@clang-format --dry-run --Werror $(SOURCES)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD)
