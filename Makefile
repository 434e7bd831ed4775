# Set-up and everyday commands; see README.md.
BUILD_DIR  ?= build/release
ASAN_DIR   ?= build/asan
BENCH_DIR  ?= build/bench
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DEB_PACKAGES = g++ cmake make googletest libgtest-dev libbenchmark-dev gnuchess-book polyglot pgn-extract

.PHONY: all deps build run test test-release test-asan bench clean

all: build

# Installs what a fresh Debian machine may lack (only when something is missing).
deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update && $$SUDO apt-get install -y $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd $(BUILD_DIR) && ./vornaxel

test-release: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DVORNAXEL_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

test: test-release test-asan

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DVORNAXEL_BENCH=ON -DVORNAXEL_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)

clean:
	rm -rf build
