# Thin wrapper over CMake. `make run` builds and starts Quorvane, `make test` builds and runs every test.
BUILD   ?= build
ASAN    ?= build-asan
CMAKE_G := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test sanitize bench clean

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quorvane

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize:
	cmake -S . -B $(ASAN) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS) -E '^e2e\.'

bench: build
	./$(BUILD)/quorvane_bench

clean:
	rm -rf $(BUILD) $(ASAN)
