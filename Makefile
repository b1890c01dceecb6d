# Thin front door over CMake: `make`, `make test`, `make run`, `make install`.
BUILD ?= build
JOBS ?= $(shell nproc)
# Where `make install` puts cvx, its manual page and its documents; DESTDIR in front
# of it for a staging directory (packaging).
PREFIX ?= /usr/local
DESTDIR ?=
# The build of what is installed: cvx alone, without the tests and what they need.
INSTALL_BUILD = build-install
# Only what is worth reading: no "Entering directory" from the make below cmake.
MAKEFLAGS += --no-print-directory

.PHONY: all build test test-unit run install uninstall lint deb source-package clean test-asan bench fuzz

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit tests and the replay of the fuzz seeds alone: the quick loop, in seconds.
test-unit:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target unit_tests
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

# cvx and mkbase alone: the test programs wait for make or make test.
run:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target cvx mkbase
	@tools/run-sample.sh $(BUILD)

install:
	@cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(INSTALL_BUILD) -j $(JOBS) --target cvx
	@DESTDIR=$(DESTDIR) cmake --install $(INSTALL_BUILD) --prefix $(PREFIX)

# Removes what `make install` put there (the same PREFIX and DESTDIR), as its
# manifest lists it.
uninstall:
	@if [ ! -f $(INSTALL_BUILD)/install_manifest.txt ]; then echo "nothing installed from here" >&2; exit 1; fi
	@while IFS= read -r file || [ -n "$$file" ]; do rm -fv "$(DESTDIR)$$file"; done < $(INSTALL_BUILD)/install_manifest.txt
	@rmdir "$(DESTDIR)$(PREFIX)/share/doc/cvx/docs" "$(DESTDIR)$(PREFIX)/share/doc/cvx" 2>/dev/null || true
	@rm -f $(INSTALL_BUILD)/install_manifest.txt

# The format and lint checks: clang-format (.clang-format) must change nothing in the
# C++ files, and clang-tidy (.clang-tidy) must find nothing in them, compiled as the
# build's compile_commands.json says. Needs the clang-format and clang-tidy packages.
CLANG_FORMAT ?= clang-format
CLANG_TIDY ?= clang-tidy
LINT_DIRS = src tools bench fuzz tests
# Both run, and either failing fails the target.
lint: build
	@status=0; \
	find $(LINT_DIRS) -name '*.cpp' -o -name '*.h' | sort | xargs $(CLANG_FORMAT) --dry-run --Werror || status=1; \
	find $(LINT_DIRS) -name '*.cpp' | sort | \
	  xargs -P $(JOBS) -n 4 $(CLANG_TIDY) -p $(BUILD) --quiet --warnings-as-errors='*' >$(BUILD)/clang-tidy.log 2>&1 || status=1; \
	grep -v 'warnings\? generated\.$$' $(BUILD)/clang-tidy.log || true; \
	if [ $$status -eq 0 ]; then echo "lint: the format and clang-tidy's checks find nothing"; fi; \
	exit $$status

# The Debian package (debian/), its suite run by the build unless DEB_BUILD_OPTIONS has
# nocheck. dpkg-buildpackage leaves what it makes beside the source tree; it is moved
# into $(BUILD)/deb/.
DEB_VERSION = $(shell dpkg-parsechangelog -S Version 2>/dev/null)
DEB_ARCH = $(shell dpkg-architecture -qDEB_HOST_ARCH 2>/dev/null)
deb:
	@dpkg-buildpackage -us -uc -b
	@mkdir -p $(BUILD)/deb
	@mv ../cvx_$(DEB_VERSION)_$(DEB_ARCH).deb ../cvx_$(DEB_VERSION)_$(DEB_ARCH).buildinfo \
	  ../cvx_$(DEB_VERSION)_$(DEB_ARCH).changes $(BUILD)/deb/
	@if [ -f ../cvx-dbgsym_$(DEB_VERSION)_$(DEB_ARCH).deb ]; then mv ../cvx-dbgsym_$(DEB_VERSION)_$(DEB_ARCH).deb $(BUILD)/deb/; fi
	@echo "Built $(BUILD)/deb/cvx_$(DEB_VERSION)_$(DEB_ARCH).deb"

# The source package (dsc and tarball) of the tree as it stands, unsigned, moved into
# $(BUILD)/source/ from beside the source tree. debian/source/options keeps every
# build directory out of it; tools/check-source-package.sh checks what went in.
# -d: making the source package builds nothing, so the build dependencies need not
# be installed (debhelper is, for the clean that comes first).
source-package:
	@rm -rf $(BUILD)/source
	@dpkg-buildpackage -S -us -uc -d
	@mkdir -p $(BUILD)/source
	@mv ../cvx_$(DEB_VERSION).dsc ../cvx_$(DEB_VERSION).tar.xz ../cvx_$(DEB_VERSION)_source.buildinfo \
	  ../cvx_$(DEB_VERSION)_source.changes $(BUILD)/source/
	@echo "Built $(BUILD)/source/cvx_$(DEB_VERSION).dsc"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# stopping at the first report, with leak checking on. Every report aborts: left to
# itself UBSan would end a run of cvx with status 1, which an end-to-end test that
# expects an error box could take for the program's own.
test-asan:
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCVX_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The export benchmark: a release build of its own, the bases cached in it, then the
# table. ROUNDS=n changes the number of rounds; BASELINE=path/to/cvx runs another build
# in the same rounds.
bench:
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-bench -j $(JOBS) --target cvx mkbase export_floor cvx_bench
	@build-bench/bench/cvx_bench --cvx build-bench/cvx --mkbase build-bench/mkbase \
	  --floor build-bench/bench/export_floor --work build-bench/bench-work --sample samples/sample-base.txt \
	  $(if $(ROUNDS),--rounds $(ROUNDS)) $(if $(BASELINE),--baseline $(BASELINE))

# Each fuzz target for FUZZ_SECONDS, built with clang 14 in build-fuzz. The corpus
# grows in build-fuzz/corpus from the seeds in fuzz/seeds (with fuzz/TARGET.dict when
# there is one); whatever breaks a target is kept in build-fuzz/artifacts, and the
# run stops there.
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++-14
# Every fuzz/fuzz_*.cpp but the shared support is a target (fuzz/CMakeLists.txt finds them the same way).
FUZZ_TARGETS = $(filter-out fuzz_support,$(basename $(notdir $(wildcard fuzz/fuzz_*.cpp))))
fuzz:
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@mkdir -p build-fuzz/artifacts
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$target; \
	  echo "== $$target, $(FUZZ_SECONDS) s"; \
	  dict=; [ -f fuzz/$$target.dict ] && dict=-dict=$(CURDIR)/fuzz/$$target.dict; \
	  build-fuzz/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=8192 $$dict \
	    -print_final_stats=1 -artifact_prefix=$(CURDIR)/build-fuzz/artifacts/$$target- \
	    $(CURDIR)/build-fuzz/corpus/$$target $(CURDIR)/fuzz/seeds/$$target 2>build-fuzz/$$target.log \
	    || { tail -n 60 build-fuzz/$$target.log; exit 1; }; \
	  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|^Done' build-fuzz/$$target.log; \
	done

clean:
	rm -rf $(BUILD) build-*
