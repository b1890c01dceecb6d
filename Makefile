# Thin front door over CMake: `make`, `make test`, `make run`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test run install clean test-asan bench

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
# stopping at the first report, with leak checking on.
test-asan:
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCVX_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The export benchmark: a release build of its own, the bases cached in it, then the
# table. ROUNDS=n changes the number of rounds.
bench:
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j $(JOBS) --target cvx mkbase export_floor cvx_bench
	@build-bench/bench/cvx_bench --cvx build-bench/cvx --mkbase build-bench/mkbase \
	  --floor build-bench/bench/export_floor --work build-bench/bench-work $(if $(ROUNDS),--rounds $(ROUNDS))

clean:
	rm -rf $(BUILD) build-*
