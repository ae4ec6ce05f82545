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
PACKAGE_BUILD ?= build-package
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
FUZZ_WORK ?= $(FUZZ_BUILD)/corpus
FUZZ_TARGETS ?=
SOURCES = $(shell find textkit karvello vantrel tools tests bench fuzz -name '*.cpp' -o -name '*.hpp')
NEED = .ci/need-packages
# The upstream version of the newest debian/changelog entry, and the orig
# tarball of a 3.0 (quilt) source package: the committed tree without
# debian/, which the source package carries in a tarball of its own.
UPSTREAM = $(shell dpkg-parsechangelog -S Version | sed 's/-[^-]*$$//')
ORIG_TARBALL = git archive --format=tar --prefix=karvello-$(UPSTREAM)/ HEAD -- . ':!debian' | xz -6 -c
# The build reports its own progress; make's directory lines from the
# recursive makes below CMake say nothing.
MAKEFLAGS += --no-print-directory
# The local programs link the C++ runtime in: they start about a millisecond
# sooner (the loader binds some 1,700 fewer symbols and loads no libgcc_s).
# make test and the package (debian/rules) keep the system's runtime, as a
# package must.
CONFIGURE_BUILD = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=OFF \
  -DKV_STATIC_RUNTIME=ON

.PHONY: all build run vantrel test test-plain test-asan package orig package-check fuzz fuzz-build format format-check clean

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

# The Debian source and binary packages of the committed tree (HEAD), made
# by dpkg-buildpackage from the orig tarball and a clean copy of the tree in
# $(PACKAGE_BUILD)/karvello-<version>/; everything lands in $(PACKAGE_BUILD)/
# (.dsc, tarballs, .deb, the -dbgsym .deb, .buildinfo, .changes).
# DEB_BUILD_OPTIONS (nocheck, noopt, nostrip) and DEB_BUILD_PROFILES pass
# through. `make orig` puts the orig tarball beside the tree instead, for
# dpkg-buildpackage run in the tree itself.
package:
	$(NEED) run test package
	@git diff --quiet HEAD -- || echo "make package: uncommitted changes are not in the package"
	rm -rf $(PACKAGE_BUILD)
	mkdir -p $(PACKAGE_BUILD)
	$(ORIG_TARBALL) > $(PACKAGE_BUILD)/karvello_$(UPSTREAM).orig.tar.xz
	git archive --prefix=karvello-$(UPSTREAM)/ HEAD | tar -x -C $(PACKAGE_BUILD)
	cd $(PACKAGE_BUILD)/karvello-$(UPSTREAM) && dpkg-buildpackage -us -uc -j$(JOBS)

orig:
	$(ORIG_TARBALL) > ../karvello_$(UPSTREAM).orig.tar.xz

# The package's own tests on $(PACKAGE_BUILD) (tests/install/package_test.cpp)
# and lintian on its .changes, source and binaries.
package-check:
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=ON -DKV_WERROR=ON
	cmake --build $(TEST_BUILD) -j$(JOBS) --target package_tests
	KV_PACKAGE_DIR=$(abspath $(PACKAGE_BUILD)) $(TEST_BUILD)/bin/package_tests
	sh tests/install/lintian_changes.sh $(PACKAGE_BUILD)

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
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(PACKAGE_BUILD) $(FUZZ_BUILD)
