# Build front end: `make deps`, `make` (build), `make test`, `make test-shuffled` (the tests in
# an order drawn from SEED), `make run`, `make batch`,
# `make bench`, `make asan` (every test under AddressSanitizer and UndefinedBehaviorSanitizer),
# `make tsan` (the suites that start threads, under ThreadSanitizer), `make fuzz` (build the
# fuzz targets), `make fuzz-run FUZZ_SECONDS=N` (run each N seconds).
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 10
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# GoogleTest's shuffle seed (1-99999) for `make test-shuffled`: a new one each run unless given.
ifeq ($(origin SEED),undefined)
SEED := $(shell echo $$(( $$(od -An -N4 -tu4 /dev/urandom) % 99999 + 1 )))
endif

.PHONY: all deps configure build test test-shuffled asan tsan run batch bench fuzz fuzz-run clean

all: build

deps:
	@scripts/deps.sh

# A folder configured before is configured again only when flags are given, so that
# `make asan CMAKE_FLAGS=...` on an existing folder takes them.
configure:
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || [ -n "$(strip $(CMAKE_FLAGS))" ]; then \
		echo cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS); \
		cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout 900 -j $(JOBS)

# The tests of an existing build once more, each program's in the order the seed gives; the
# seed is printed first, so that `make test-shuffled SEED=<n>` replays a failing order.
# TESTS=<regex> keeps the ctest entries it matches.
test-shuffled: build
	@echo "Test order seed: $(SEED) (replay: make test-shuffled SEED=$(SEED) BUILD_DIR=$(BUILD_DIR))"
	cd $(BUILD_DIR) && GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$(SEED) \
		ctest --output-on-failure --timeout 900 -j $(JOBS) $(if $(TESTS),-R '$(TESTS)')

# The tests built and run with AddressSanitizer and UndefinedBehaviorSanitizer: `make test`
# in a build folder of its own.
asan:
	$(MAKE) test BUILD_DIR=$(BUILD_DIR)-asan CMAKE_FLAGS="-DTESSALINE_ASAN=ON $(CMAKE_FLAGS)"

# The suites marked THREADS in their CMakeLists (tests labelled "threads"), built and run with
# ThreadSanitizer; only they and what they link are compiled.
tsan: deps
	cmake -S . -B $(BUILD_DIR)-tsan -G Ninja -DTESSALINE_TSAN=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR)-tsan --target threaded_tests -j $(JOBS)
	cd $(BUILD_DIR)-tsan && ctest --output-on-failure --timeout 900 -L threads -j $(JOBS)

# Builds only the program and the validator library it loads. Status 7 means the files
# went to the editor that was already running.
run: deps configure
	cmake --build $(BUILD_DIR) --target tessaline -j $(JOBS)
	$(BUILD_DIR)/bin/tessaline $(ARGS) || [ $$? -eq 7 ]

# A Batch Wizard check without a window: `make batch ARGS="site/ --report out/site.html"`.
batch: deps configure
	cmake --build $(BUILD_DIR) --target tessaline -j $(JOBS)
	$(BUILD_DIR)/bin/tessaline --headless -b $(ARGS)

bench: deps configure
	cmake --build $(BUILD_DIR) --target bench -j $(JOBS)

# clang and libFuzzer build the fuzz targets and every source they use; the
# normal build stays with the default compiler.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DTESSALINE_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) --target fuzz -j $(JOBS)

# JOBS targets run side by side, each on a processor of its own for its FUZZ_SECONDS.
fuzz-run: fuzz
	FUZZ_JOBS=$(JOBS) scripts/fuzz.sh $(FUZZ_DIR)/fuzz $(FUZZ_SECONDS) $(FUZZ_FLAGS)

clean:
	rm -rf $(BUILD_DIR)
