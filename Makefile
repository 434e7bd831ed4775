# Set-up and everyday commands; see README.md.
comma := ,
BUILD_DIR  ?= build/release
ASAN_DIR   ?= build/asan
TSAN_DIR   ?= build/tsan
BENCH_DIR  ?= build/bench
PGO_DIR    ?= build/pgo
ARCH       ?=
PGO        ?= 1
FUZZ_DIR   ?= build/fuzz
EXE_DIR    ?= build/exe
WINDOWS_DIR ?= build/windows
WINE_DIR   ?= build/wine
WINDOWS_PROFILE_DIR ?= build/windows-profile
EXE        ?=
FUZZ_SECONDS ?= 600
DEB_DIR    ?= build/deb
# make install: the prefix the engine is built for and installed under, and a
# staging folder put before every installed path (for packages).
PREFIX     ?= /usr/local
DESTDIR    ?=
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# CXX from CC when only CC is given (what testers' workers pass).
include mk/compiler.mk
# Engines under Wine start slowly and each searches on several threads: fewer
# sessions at once keep a loaded machine from starving them into time-outs.
WINE_JOBS  ?= 4
# What the builds need, each as `need 'TEST' PACKAGES;`: TEST is a shell command
# that succeeds when the thing is there, PACKAGES the Debian packages that bring
# it. Tools are looked for as commands, libraries as headers the compiler finds,
# data as files: what was installed some other way is taken as it is.
has_cmd = need 'command -v $(1)' $(2);
has_header = need '$(CXX) -E -x c++ -include $(1) /dev/null || test -f /usr/include/$(1)' $(2);
has_file = need 'test -e $(1)' $(2);
ENGINE_NEEDS = $(call has_cmd,$(firstword $(CXX)),$(if $(findstring clang,$(CXX)),clang,g++)) \
	$(call has_cmd,cmake,cmake)
NEEDS = $(ENGINE_NEEDS) $(call has_header,gtest/gtest.h,googletest libgtest-dev) \
	$(call has_header,benchmark/benchmark.h,libbenchmark-dev) \
	$(call has_header,tbprobe.h,libfathom-dev) \
	$(call has_file,/usr/share/games/gnuchess/book.bin,gnuchess-book) \
	$(call has_file,/usr/share/doc/polyglot/book_format.html,polyglot) \
	$(call has_file,/usr/share/pgn-extract/eco.pgn,pgn-extract)
FUZZ_NEEDS = $(call has_cmd,clang++,clang) \
	need 'test -f "$$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a"' libclang-rt-dev;
# Clang and its linker cross-compile with the C++ library and runtime of the
# -posix MinGW-w64 GCC (which has std::thread); Wine runs the result (64-bit only).
WINDOWS_NEEDS = $(call has_cmd,clang++,clang) $(call has_cmd,ld.lld,lld) \
	need 'command -v llvm-profdata && command -v llvm-ar && command -v llvm-ranlib' llvm; \
	$(call has_file,/usr/lib/gcc/x86_64-w64-mingw32/12-posix,g++-mingw-w64-x86-64-posix) \
	$(call has_cmd,wine,wine) need 'test -x /usr/lib/wine/wine64 || command -v wine64' wine64;
# A Wine prefix of the build tree's own, silent and without the .NET and HTML
# runtimes it would otherwise offer to install.
WINE_ENV = WINEPREFIX=$(abspath $(WINE_DIR)) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

.PHONY: all deps fuzz-deps windows-deps deb-deps wine-prefix build exe run test test-release test-asan \
	test-tsan test-windows windows bench pgo fuzz install uninstall deb clean

ifeq ($(EXE),)
all: build
else
# make EXE=NAME: the release engine alone, as the file NAME here (the convention
# of distributed testers); it carries its bitbase and needs no file beside it.
all: exe
endif

# That build needs nothing but the compiler (and make): one line when it is not there.
ifneq ($(filter exe $(if $(EXE),all),$(or $(MAKECMDGOALS),all)),)
ifeq ($(shell command -v $(firstword $(CXX))),)
$(error No C++ compiler "$(firstword $(CXX))" on the PATH (name one with CXX=))
endif
endif

# Installs what the needs $(1) find missing, with apt-get (and sudo unless run
# as root); where there is no apt-get it names what is missing and goes on.
define install_missing
	@missing=""; need() { t=$$1; shift; (eval "$$t") >/dev/null 2>&1 || missing="$$missing $$*"; }; \
	$(1) \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if ! command -v apt-get >/dev/null 2>&1; then echo "Not found, to be installed by hand:$$missing"; exit 0; fi; \
	echo "Installing:$$missing"; \
	if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	$$SUDO apt-get update && $$SUDO apt-get install -y $$missing
endef

# What a fresh Debian machine may lack.
deps:
	$(call install_missing,$(NEEDS))

# The Windows build and its tests need the cross compiler and Wine.
windows-deps:
	$(call install_missing,$(WINDOWS_NEEDS))

# The Debian package is made by Debian's own tools and checked by lintian.
DEB_NEEDS = $(call has_cmd,dpkg-deb,dpkg) $(call has_cmd,dpkg-shlibdeps,dpkg-dev) \
	$(call has_cmd,strip,binutils) $(call has_cmd,gzip,gzip) $(call has_cmd,lintian,lintian)
deb-deps: deps
	$(call install_missing,$(DEB_NEEDS))

# The fuzzer needs clang and its libFuzzer; the normal build and tests do not.
fuzz-deps: deps
	$(call install_missing,$(FUZZ_NEEDS))

# cmake -S . -B $(1) $(2), for the compiler of a CXX= given now: CMake keeps the
# compiler a directory was first configured with, so a directory made with
# another one is configured afresh (and rebuilt).
define configure
	@if [ "$(origin CXX)" != default ] && [ -f $(1)/CMakeCache.txt ]; then \
	  old=$$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' $(1)/CMakeCache.txt); \
	  new=$$(command -v $(firstword $(CXX))); \
	  if [ "$$(readlink -f "$$old")" != "$$(readlink -f "$$new")" ]; then \
	    echo "$(1) was configured for $$old: afresh for $$new"; rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi; \
	fi
	cmake -S . -B $(1) $(2)
endef

# The release build is profile-guided unless PGO=0 (see pgo_build below).
build: deps
ifeq ($(PGO),0)
	$(call configure,$(BUILD_DIR),-DCMAKE_BUILD_TYPE=Release -DVORNAXEL_ARCH=$(ARCH) -DVORNAXEL_PGO= \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	cmake --build $(BUILD_DIR) -j $(JOBS)
else
	$(call pgo_build,$(BUILD_DIR),ON,,-DCMAKE_INSTALL_PREFIX=$(PREFIX))
endif

# The release engine alone (profile-guided unless PGO=0), copied to $(EXE), built
# with $(CXX) and make alone: no CMake, nothing installed (mk/exe.mk). Without
# a -j of the caller's, it compiles $(JOBS) files at a time.
exe:
	+@$(MAKE) --no-print-directory -f mk/exe.mk $(if $(filter -j%,$(MAKEFLAGS)),,-j$(JOBS)) EXE=$(or $(EXE),vornaxel)

run: build
	cd $(BUILD_DIR) && ./vornaxel

test-release: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	$(call configure,$(ASAN_DIR),-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DVORNAXEL_SANITIZE=ON)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over the whole suite (TSAN_TESTS=Thread: only the tests that
# search on several threads). A report fails its test: the process then exits
# with status 66.
TSAN_TESTS ?= .
test-tsan: deps
	$(call configure,$(TSAN_DIR),-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DVORNAXEL_TSAN=ON)
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'


# The Wine prefix of the build tree, made once (it takes a few seconds).
wine-prefix: windows-deps
	test -f $(WINE_DIR)/system.reg || $(WINE_ENV) wine wineboot --init

# vornaxel.exe for 64-bit Windows, cross-compiled from the same sources, and
# $(WINDOWS_DIR)/vornaxel-windows-x86-64.zip (engine, book, a text for Windows
# users). The bitbase and the book are made by the tools of the Linux build.
# Optimised across files and, unless PGO=0, by the record of a bench run: clang
# has no profiling runtime for the MinGW target here, so the record comes from
# the same sources built by clang for Linux ($(WINDOWS_PROFILE_DIR)), and the
# Windows build reads it.
# (The toolchain is named only when the build directory is made; a directory
# made for the GCC toolchain of earlier versions is configured afresh.)
define windows_configure
	if [ -f $(WINDOWS_DIR)/CMakeCache.txt ] && ! grep -q '^VORNAXEL_MINGW_GCC_DIR:' $(WINDOWS_DIR)/CMakeCache.txt; then \
	  rm -rf $(WINDOWS_DIR)/CMakeCache.txt $(WINDOWS_DIR)/CMakeFiles; fi
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_BUILD_TYPE=Release \
	  $$(test -f $(WINDOWS_DIR)/CMakeCache.txt || echo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake) \
	  -DVORNAXEL_TESTS=OFF -DVORNAXEL_ARCH=$(ARCH) -DVORNAXEL_HOST_TOOLS=$(abspath $(BUILD_DIR)) $(1)
endef

WINDOWS_PROFILE = $(abspath $(WINDOWS_PROFILE_DIR))/vornaxel.profdata

ifeq ($(PGO),0)
windows: build windows-deps
	$(call windows_configure,-DVORNAXEL_PGO=)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
else
windows: build windows-deps
	CXX=clang++ cmake -S . -B $(WINDOWS_PROFILE_DIR) -DCMAKE_BUILD_TYPE=Release -DVORNAXEL_TESTS=OFF \
	  -DVORNAXEL_ARCH=$(ARCH) -DVORNAXEL_PGO=instr-generate -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
	  -DCMAKE_AR=$$(command -v llvm-ar) -DCMAKE_RANLIB=$$(command -v llvm-ranlib)
	cmake --build $(WINDOWS_PROFILE_DIR) -j $(JOBS) --target vornaxel
	rm -f $(WINDOWS_PROFILE_DIR)/*.profraw
	cd $(WINDOWS_PROFILE_DIR) && LLVM_PROFILE_FILE=bench.profraw ./vornaxel bench > /dev/null
	llvm-profdata merge -o $(WINDOWS_PROFILE).new $(WINDOWS_PROFILE_DIR)/bench.profraw
	cmp -s $(WINDOWS_PROFILE).new $(WINDOWS_PROFILE) && rm $(WINDOWS_PROFILE).new || mv $(WINDOWS_PROFILE).new $(WINDOWS_PROFILE)
	$(call windows_configure,-DVORNAXEL_PGO=instr-use -DVORNAXEL_PGO_PROFILE=$(WINDOWS_PROFILE))
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
endif

# The protocol tests of the Linux build, run against vornaxel.exe under Wine.
# One Wine server for the whole run: started and ended with each engine, it
# raced the next engine's start ("wine client error: write: Bad file
# descriptor" on standard error, now and then an engine that never ran).
# (A server still running, as after the prefix is made, is waited for first:
# one cannot be made persistent afterwards.)
test-windows: windows wine-prefix
	$(WINE_ENV) wineserver -w
	$(WINE_ENV) wineserver -p
	cd $(BUILD_DIR) && $(WINE_ENV) VORNAXEL_TEST_LAUNCHER=wine \
	  VORNAXEL_TEST_ENGINE=$(abspath $(WINDOWS_DIR))/vornaxel.exe VORNAXEL_TEST_ENGINE_DIR=$(abspath $(WINDOWS_DIR)) \
	  ctest -L protocol --output-on-failure -j $(WINE_JOBS); status=$$?; $(WINE_ENV) wineserver -k; exit $$status


test: test-release test-asan test-tsan test-windows

bench: deps
	$(call configure,$(BENCH_DIR),-DCMAKE_BUILD_TYPE=Release -DVORNAXEL_BENCH=ON -DVORNAXEL_TESTS=OFF)
	cmake --build $(BENCH_DIR) -j $(JOBS)

# The engine compiled twice around a bench run that records its hot paths:
# instrumented first (the engine alone), then again with that record, with
# everything else of the build directory $(1); tests built when $(2) is ON;
# $(3) limits the second build (to the engine alone, say); $(4) more settings
# of the build directory. GCC's record is the .gcda files beside the objects,
# clang's bench.profraw (CMakeLists.txt merges it).
define pgo_build
	$(call configure,$(1),-DCMAKE_BUILD_TYPE=Release -DVORNAXEL_TESTS=$(2) -DVORNAXEL_ARCH=$(ARCH) -DVORNAXEL_PGO=generate $(4))
	cmake --build $(1) -j $(JOBS) --target vornaxel
	find $(1) -name '*.gcda' -delete
	rm -f $(1)/bench.profraw
	cd $(1) && ./vornaxel bench > /dev/null
	cmake -S . -B $(1) -DVORNAXEL_PGO=use
	cmake --build $(1) -j $(JOBS) $(3)
endef

# The engine alone, profile-guided, in $(PGO_DIR) (with book.bin beside it).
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

# Installed as Debian installs its games, by the Filesystem Hierarchy Standard:
# the engine in PREFIX/games, its data in PREFIX/share/games/vornaxel, the
# manual page in section 6. The engine finds its data relative to itself
# (../share/games/vornaxel), so a staged or moved installation works as well.
# make install installs what make built in $(BUILD_DIR) (and builds it first
# when there is none); make PREFIX=DIR builds the engine for DIR, where a copy
# of the executable taken elsewhere still finds the data.
GAMES_DIR = $(PREFIX)/games
DATA_DIR  = $(PREFIX)/share/games/vornaxel
MAN6_DIR  = $(PREFIX)/share/man/man6
DOC_DIR   = $(PREFIX)/share/doc/vornaxel
INSTALLED = $(GAMES_DIR)/vornaxel $(DATA_DIR)/book.bin $(MAN6_DIR)/vornaxel.6 $(DOC_DIR)/README.md

install:
	@test -x $(BUILD_DIR)/vornaxel || $(MAKE) --no-print-directory build
	install -d $(DESTDIR)$(GAMES_DIR) $(DESTDIR)$(DATA_DIR) $(DESTDIR)$(MAN6_DIR) $(DESTDIR)$(DOC_DIR)
	install -m 755 $(BUILD_DIR)/vornaxel $(DESTDIR)$(GAMES_DIR)/vornaxel
	if [ -f $(BUILD_DIR)/book.bin ]; then install -m 644 $(BUILD_DIR)/book.bin $(DESTDIR)$(DATA_DIR)/book.bin; fi
	install -m 644 vornaxel.6 $(DESTDIR)$(MAN6_DIR)/vornaxel.6
	install -m 644 README.md $(DESTDIR)$(DOC_DIR)/README.md

# What install put there, and the engine's own folders when that empties them.
uninstall:
	rm -f $(addprefix $(DESTDIR),$(INSTALLED))
	for d in $(DESTDIR)$(DATA_DIR) $(DESTDIR)$(DOC_DIR); do if [ -d $$d ]; then rmdir $$d; fi; done

# build/deb/vornaxel_VERSION_ARCH.deb: the profile-guided engine built for /usr
# (with the hardening of Debian's builds that costs no speed: fortified C
# library calls, read-only relocations), installed into a staging
# folder and packed by dpkg-deb (packaging/debian/make-deb.sh), then checked by
# lintian, which must find no error.
deb: deb-deps
	$(call pgo_build,$(DEB_DIR),OFF,,-DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 "-DCMAKE_EXE_LINKER_FLAGS=-Wl$(comma)-z$(comma)relro -Wl$(comma)-z$(comma)now")
	rm -rf $(DEB_DIR)/debian $(DEB_DIR)/root
	$(MAKE) --no-print-directory install BUILD_DIR=$(DEB_DIR) PREFIX=/usr DESTDIR=$(abspath $(DEB_DIR))/debian/vornaxel
	sh packaging/debian/make-deb.sh $(DEB_DIR)

clean:
	rm -rf build
