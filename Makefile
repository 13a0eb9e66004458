# Build front end: `make deps`, `make` (build), `make test`, `make run`, `make bench`.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test asan run bench clean

all: build

deps:
	@scripts/deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The test suites built and run with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B $(BUILD_DIR)-asan -G Ninja -DTESSALINE_ASAN=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	cd $(BUILD_DIR)-asan && ctest --output-on-failure -j $(JOBS)

run: deps build
	$(BUILD_DIR)/bin/tessaline $(ARGS)

bench: deps configure
	cmake --build $(BUILD_DIR) --target bench -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
