# Short commands around CMake. `make run` builds the browser and its data
# files and starts it on the shipped sample database; `make build` builds
# the programs, data files and man pages; `make test` builds and runs every
# test, once plainly and once under the address and undefined-behaviour
# sanitizers; `make fuzz` builds the fuzz targets with clang and runs each
# of them. All first check for the Debian packages they need (.ci/packages).
# Each kind of build has a tree of its own, so that none of them undoes
# another's configuration and a second run rebuilds only what changed.
BUILD ?= build
TEST_BUILD ?= build-test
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
# The build reports its own progress; make's directory lines from the
# recursive makes below CMake say nothing.
MAKEFLAGS += --no-print-directory
# The local programs link the C++ runtime in: they start about a millisecond
# sooner (the loader binds some 1,700 fewer symbols and loads no libgcc_s).
# make test and make package keep the system's runtime, as a package must.
CONFIGURE_BUILD = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=OFF \
  -DKV_STATIC_RUNTIME=ON

.PHONY: all build run vantrel test test-plain test-asan package fuzz fuzz-build format format-check clean

all: build

build:
	$(NEED) run
	$(CONFIGURE_BUILD)
	cmake --build $(BUILD) -j$(JOBS)

# Only what the browser needs: itself and the data files (kvbuild makes them).
run:
	$(NEED) run
	$(CONFIGURE_BUILD)
	cmake --build $(BUILD) -j$(JOBS) --target karvello kv_data
	$(BUILD)/bin/karvello

test:
	$(NEED) run test
	$(MAKE) format-check test-plain test-asan

test-plain:
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=ON -DKV_WERROR=ON
	cmake --build $(TEST_BUILD) -j$(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j$(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_TESTS=ON -DKV_WERROR=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The Debian package of a Release build: $(RELEASE_BUILD)/karvello_*.deb,
# with the distribution's hardening flags and the system's C++ runtime.
package:
	$(NEED) run package
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF -DKV_HARDENING=ON \
	  -DKV_STATIC_RUNTIME=OFF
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
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD)
