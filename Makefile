# Thin front door over CMake: `make`, `make test`, `make run`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test run install clean test-asan bench fuzz

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@tools/run-sample.sh $(BUILD)

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# stopping at the first report, with leak checking on. Every report aborts: left to
# itself UBSan would end a run of cvx with status 1, which an end-to-end test that
# expects an error box could take for the program's own.
test-asan:
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCVX_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The export benchmark: a release build of its own, the bases cached in it, then the
# table. ROUNDS=n changes the number of rounds.
bench:
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j $(JOBS) --target cvx mkbase export_floor cvx_bench
	@build-bench/bench/cvx_bench --cvx build-bench/cvx --mkbase build-bench/mkbase \
	  --floor build-bench/bench/export_floor --work build-bench/bench-work $(if $(ROUNDS),--rounds $(ROUNDS))

# Each fuzz target for FUZZ_SECONDS, built with clang 14 in build-fuzz. The corpus
# grows in build-fuzz/corpus from the seeds in fuzz/seeds (with fuzz/TARGET.dict when
# there is one); whatever breaks a target is kept in build-fuzz/artifacts, and the
# run stops there.
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++-14
FUZZ_TARGETS = fuzz_message_base fuzz_export_command fuzz_message_body fuzz_header_block
fuzz:
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
