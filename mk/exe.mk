# The release engine built by make and the C++ compiler alone, without CMake
# and without installing anything: what `make EXE=NAME` runs (the convention
# of distributed testers' workers, which build with `make -j EXE=NAME CXX=...`).
# For Linux, with the flags of the CMake release build: -O3 -DNDEBUG, link-time
# optimisation, -ftls-model=local-exec, any x86-64 unless ARCH= names a
# processor; profile-guided unless PGO=0 (instrumented first, bench run once,
# compiled again with that record). The engine reads tablebases through the
# Syzygy library (libfathom1), which it opens at run time (-ldl) and whose
# entry points it declares itself: the build needs neither it nor its header.
#
# Each compiler (and ARCH) keeps its own directory of objects, so CXX= is obeyed
# in a tree built before with another one:
#   $(EXE_DIR)/<compiler>[-ARCH]/tools     kpkgen, the bitbase and its C++ source
#   $(EXE_DIR)/<compiler>[-ARCH]/gen       the instrumented engine and its record
#   $(EXE_DIR)/<compiler>[-ARCH]/use       the engine built with that record
#   $(EXE_DIR)/<compiler>[-ARCH]/plain     the engine of PGO=0

EXE_DIR ?= build/exe
ARCH    ?=
PGO     ?= 1
EXE     ?= vornaxel
# CXX from CC when only CC is given (make CC=clang EXE=NAME).
include $(dir $(lastword $(MAKEFILE_LIST)))compiler.mk

.DELETE_ON_ERROR:
.SUFFIXES:
.PHONY: exe

empty :=
space := $(empty) $(empty)
# Memoised shell output: $(call once,NAME,COMMAND) runs COMMAND on first use only.
once = $(or $(ONCE_$(1)),$(eval ONCE_$(1) := $(shell $(2)))$(ONCE_$(1)))

COMPILER_DIR := $(EXE_DIR)/$(subst $(space),_,$(subst /,_,$(strip $(CXX))))$(if $(ARCH),-$(ARCH))
TOOLS := $(COMPILER_DIR)/tools
# The compiler as called from another directory (a relative path made whole).
COMPILER := $(if $(findstring /,$(firstword $(CXX))),$(abspath $(firstword $(CXX))) $(wordlist 2,$(words $(CXX)),$(CXX)),$(CXX))

CLANG := $(if $(findstring clang,$(call once,version,$(CXX) --version 2>/dev/null)),1)

# Every source under src but the Windows twins of the platform files.
rwildcard = $(foreach d,$(wildcard $(1)/*),$(call rwildcard,$(d)) $(filter %.cpp,$(d)))
SOURCES := $(sort $(filter-out %_windows.cpp,$(call rwildcard,src)))

# Each search thread's state is thread_local, and everything is linked into one
# executable: its accesses take the cheapest form (see CMakeLists.txt).
FLAGS := -std=c++20 -O3 -DNDEBUG -Wall -Wextra -I$(abspath src) -ftls-model=local-exec
ifneq ($(ARCH),)
FLAGS += -march=$(ARCH)
endif

ifeq ($(CLANG),1)
LTO := -flto=thin
# clang's own linker reads its link-time objects; without it the system linker
# needs clang's plugin.
LLD := $(call once,lld,p=$$($(CXX) -print-prog-name=ld.lld); \
  { [ "$${p#/}" != "$$p" ] && [ -x "$$p" ] && echo "$$p"; } || command -v ld.lld)
LINK_LTO := $(if $(LLD),-fuse-ld=lld)
# The llvm-profdata of the compiler's own version: named after the version, the
# one clang finds beside itself, or the plain one on the PATH.
CLANG_MAJOR := $(firstword $(subst ., ,$(call once,dumpversion,$(CXX) -dumpversion)))
PROFDATA := $(call once,profdata,command -v llvm-profdata-$(CLANG_MAJOR) || \
  { p=$$($(CXX) -print-prog-name=llvm-profdata); [ "$${p#/}" != "$$p" ] && [ -x "$$p" ] && echo "$$p"; } || \
  command -v llvm-profdata)
ifeq ($(PGO)$(PROFDATA),1)
$(info No llvm-profdata for $(CXX) (LLVM's tools): building without profile-guided optimisation)
override PGO := 0
endif
GEN_FLAGS := -fprofile-instr-generate
PROFILE := $(COMPILER_DIR)/gen/bench.profdata
USE_FLAGS := -fprofile-instr-use=$(abspath $(PROFILE)) -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date
else
LTO := -flto=auto -fno-fat-lto-objects
LINK_LTO :=
GEN_FLAGS := -fprofile-generate -fprofile-update=atomic
PROFILE := $(COMPILER_DIR)/gen/bench.done
USE_FLAGS := -fprofile-use -fprofile-partial-training -Wno-missing-profile -Wno-coverage-mismatch
endif

ifeq ($(PGO),0)
FINAL := plain
else
FINAL := use
endif

# The objects of phase $(1): the sources, and the bitbase's generated source.
objects = $(patsubst %.cpp,$(COMPILER_DIR)/$(1)/%.o,$(SOURCES)) $(COMPILER_DIR)/$(1)/generated/kpk_builtin.o

exe: $(COMPILER_DIR)/$(FINAL)/vornaxel
	cp $< $(EXE)

# The bitbase generator runs on this machine; it is small and fast without
# any of the engine's optimisations.
$(TOOLS)/kpkgen: tools/kpkgen.cpp
	@mkdir -p $(@D)
	$(CXX) -std=c++20 -O2 -Wall -Wextra $< -o $@

$(TOOLS)/kpk_builtin.cpp: $(TOOLS)/kpkgen
	$(TOOLS)/kpkgen $(TOOLS)/kpk.bin $@

# compile_rules(phase, extra flags, extra prerequisites)
# An object is compiled in its phase's directory under the same relative name in
# every phase: GCC names a static function's record after the object, so the
# trained objects find the counts of the instrumented ones only so.
define compile_rules
$(COMPILER_DIR)/$(1)/%.o: %.cpp $(3)
	@mkdir -p $$(@D)
	cd $(COMPILER_DIR)/$(1) && $$(COMPILE.$(1)) -c $$(abspath $$<) -o $$*.o
$(COMPILER_DIR)/$(1)/generated/%.o: $(TOOLS)/%.cpp $(3)
	@mkdir -p $$(@D)
	cd $(COMPILER_DIR)/$(1) && $$(COMPILE.$(1)) -c $$(abspath $$<) -o generated/$$*.o
$(COMPILER_DIR)/$(1)/vornaxel: $$(call objects,$(1))
	+$(CXX) $(FLAGS) $(LTO) $(LINK_LTO) $(2) $$^ -o $$@ -pthread -ldl
COMPILE.$(1) = $(COMPILER) $(FLAGS) $(LTO) $(2) -MMD -MP -MF $$(abspath $$(@:.o=.d)) -MT $$@
-include $$(patsubst %.o,%.d,$$(call objects,$(1)))
endef

$(eval $(call compile_rules,plain,,))
$(eval $(call compile_rules,gen,$(GEN_FLAGS),))
# A new record recompiles every object of the trained engine.
$(eval $(call compile_rules,use,$(USE_FLAGS),$(PROFILE)))

# The record of one bench run of the instrumented engine, in its own directory
# (no book or bitbase file there to read).
ifeq ($(CLANG),1)
$(PROFILE): $(COMPILER_DIR)/gen/vornaxel
	rm -f $(COMPILER_DIR)/gen/bench.profraw
	cd $(COMPILER_DIR)/gen && LLVM_PROFILE_FILE=bench.profraw ./vornaxel bench > /dev/null
	$(PROFDATA) merge -o $@ $(COMPILER_DIR)/gen/bench.profraw
else
# GCC reads the counts of an object from the .gcda file named after it: those
# of the instrumented objects are copied beside the trained ones.
GCDA = $(patsubst %.o,%.gcda,$(call objects,$(1)))
$(PROFILE): $(COMPILER_DIR)/gen/vornaxel
	rm -f $(call GCDA,gen) $(call GCDA,use)
	cd $(COMPILER_DIR)/gen && ./vornaxel bench > /dev/null
	for f in $(call GCDA,gen); do \
	  if [ -f $$f ]; then t=$(COMPILER_DIR)/use/$${f#$(COMPILER_DIR)/gen/}; mkdir -p $${t%/*}; cp $$f $$t; fi; \
	done
	touch $@
endif
