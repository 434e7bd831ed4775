# Set-up and everyday commands; see README.md.
BUILD_DIR  ?= build/release
ASAN_DIR   ?= build/asan
TSAN_DIR   ?= build/tsan
BENCH_DIR  ?= build/bench
PGO_DIR    ?= build/pgo
ARCH       ?=
PGO        ?= 1
FUZZ_DIR   ?= build/fuzz
FUZZ_SECONDS ?= 600
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DEB_PACKAGES = g++ cmake make googletest libgtest-dev libbenchmark-dev gnuchess-book polyglot pgn-extract
FUZZ_PACKAGES = clang libclang-rt-dev

.PHONY: all deps fuzz-deps build run test test-release test-asan test-tsan bench pgo fuzz clean

all: build

# Installs the Debian packages of $(1) that are missing (nothing when all are there).
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update && $$SUDO apt-get install -y $$missing; \
	fi
endef

# What a fresh Debian machine may lack.
deps:
	$(call install_missing,$(DEB_PACKAGES))

# The fuzzer needs clang and its libFuzzer; the normal build and tests do not.
fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

# The release build is profile-guided unless PGO=0 (see pgo_build below).
build: deps
ifeq ($(PGO),0)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DVORNAXEL_ARCH=$(ARCH) -DVORNAXEL_PGO=
	cmake --build $(BUILD_DIR) -j $(JOBS)
else
	$(call pgo_build,$(BUILD_DIR),ON)
endif

run: build
	cd $(BUILD_DIR) && ./vornaxel

test-release: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DVORNAXEL_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over the whole suite (TSAN_TESTS=Thread: only the tests that
# search on several threads). A report fails its test: the process then exits
# with status 66.
TSAN_TESTS ?= .
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DVORNAXEL_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

test: test-release test-asan test-tsan

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DVORNAXEL_BENCH=ON -DVORNAXEL_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)

# The engine compiled twice around a bench run that records its hot paths:
# instrumented first (the engine alone), then again with that record, with
# everything else of the build directory $(1); tests built when $(2) is ON.
define pgo_build
	cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release -DVORNAXEL_TESTS=$(2) -DVORNAXEL_ARCH=$(ARCH) -DVORNAXEL_PGO=generate
	cmake --build $(1) -j $(JOBS) --target vornaxel
	find $(1) -name '*.gcda' -delete
	cd $(1) && ./vornaxel bench > /dev/null
	cmake -S . -B $(1) -DVORNAXEL_PGO=use
	cmake --build $(1) -j $(JOBS)
endef

# The engine alone, profile-guided, in $(PGO_DIR) (with kpk.bin and book.bin beside it).
pgo: deps
	$(call pgo_build,$(PGO_DIR),OFF)

# libFuzzer under ASan + UBSan for FUZZ_SECONDS; new inputs gather in
# $(FUZZ_DIR)/corpus, faults as $(FUZZ_DIR)/crash-* (add those to tests/fuzz/corpus).
fuzz: fuzz-deps
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
	  -DVORNAXEL_FUZZ=ON -DVORNAXEL_TESTS=OFF
	cmake --build $(FUZZ_DIR) --target vornaxel_fuzz -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/corpus
	$(FUZZ_DIR)/vornaxel_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=32768 -timeout=20 \
	  -dict=tests/fuzz/uci.dict -artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/corpus tests/fuzz/corpus

clean:
	rm -rf build
