# Thin wrapper over CMake. `make run` builds and starts Quorvane, `make test` builds and runs every test.
# `make test`, `make sanitize` and `make deb` first install the Debian packages they need
# (tools/install-deps.sh), or name them when that is not possible.
BUILD   ?= build
ASAN    ?= build-asan
TSAN    ?= build-tsan
WEB     ?= build-web
WEB_BUILD ?= build-web-cmake
PREFIX  ?= /usr/local
CMAKE_G := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
DEPS    := bash tools/install-deps.sh
# The build of the page inside the build (for the installation) runs as many
# jobs as the build.
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)

.PHONY: all build run test sanitize tsan bench python web serve web-test deb install clean

all: build

# The tests are configured only by the targets that run them, so that building
# and running the program needs no test framework.
build:
	cmake -S . -B $(BUILD) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run:
	cmake -S . -B $(BUILD) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target quorvane
	./$(BUILD)/quorvane

test:
	$(DEPS) test
	cmake -S . -B $(BUILD) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize:
	$(DEPS) test
	cmake -S . -B $(ASAN) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BENCH=OFF \
	  -DQUORVANE_TESTS=ON
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS) -E '^e2e\.'

# The analyses that run side by side, under ThreadSanitizer.
tsan:
	$(DEPS) test
	cmake -S . -B $(TSAN) $(CMAKE_G) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TSAN=ON \
	  -DQUORVANE_BENCH=OFF -DQUORVANE_TESTS=ON
	cmake --build $(TSAN) -j $(JOBS) --target quorvane_tests
	TSAN_OPTIONS=halt_on_error=1 ./$(TSAN)/quorvane_tests --gtest_filter='Concurrent*:WorkerPool*:*SharedOut*:*SideBySide*:SharedLimit*'

bench: build
	./$(BUILD)/quorvane_bench

# The Python module alone, in $(BUILD)/python/quorvane: PYTHONPATH=$(BUILD)/python.
python:
	$(DEPS) python
	cmake -S . -B $(BUILD) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Release -DQUORVANE_PYTHON=ON
	cmake --build $(BUILD) -j $(JOBS) --target quorvane_python

# The page in $(WEB), ready for any static host: the engine compiled to
# WebAssembly by emscripten, in a configuration of its own ($(WEB_BUILD)). Debian's emscripten needs Debian's acorn, which
# its optimiser finds through NODE_PATH.
EMENV := NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))

web:
	$(DEPS) web
	$(EMENV) emcmake cmake -S web -B $(WEB_BUILD) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Release \
	  -DQUORVANE_WEB_OUT=$(abspath $(WEB))
	$(EMENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves $(WEB) on 127.0.0.1 for local use; PORT=0 (the default) takes a
# free port, printed on start.
PORT ?= 0
serve: web
	node web/serve.mjs $(WEB) $(PORT)

# The browser tests (Debian's Chromium, puppeteer-core from web/package-lock.json)
# against the page and the batch command; afterwards `make test` runs them too.
web-test: web
	$(DEPS) test
	cd web && { [ -d node_modules/puppeteer-core ] && npm ls --silent >/dev/null 2>&1 || \
	  npm ci --no-audit --no-fund --silent; }
	cmake -S . -B $(BUILD) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target quorvane-batch
	ctest --test-dir $(BUILD) --output-on-failure -R '^web\.'

# The Debian packages, in $(BUILD): quorvane_<version>_<architecture>.deb
# (the programs, their documentation and the page) and
# python3-quorvane_<version>_<architecture>.deb (the Python module).
deb:
	$(DEPS) deb
	cmake -S . -B $(BUILD) $(CMAKE_G) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(WEB) $(WEB_BUILD)
