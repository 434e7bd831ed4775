# The C++ compiler when CXX= is not given but CC= is: the C++ compiler of that
# C compiler, as distributed testers' workers name the compiler of an entry of
# their configuration (make CC=gcc, make CC=clang). It keeps the folder and the
# version: gcc -> g++, gcc-12 -> g++-12, /usr/bin/clang-14 -> /usr/bin/clang++-14,
# cc -> c++; a C++ compiler given as CC is taken as it is. Any other CC stops
# the build: make's own default (g++) would build it with another compiler in
# silence. Exported, so that CMake and a nested make build with it too.
# (Included by the Makefile and by mk/exe.mk.)
ifeq ($(origin CXX),default)
ifeq ($(filter default undefined,$(origin CC)),)
cxx_of_cc = $(strip \
  $(if $(or $(findstring clang++,$(1)),$(findstring g++,$(1)),$(filter c++,$(1))),$(1), \
  $(if $(findstring clang,$(1)),$(subst clang,clang++,$(1)), \
  $(if $(findstring gcc,$(1)),$(subst gcc,g++,$(1)), \
  $(if $(filter cc,$(1)),c++)))))
CC_COMPILER := $(firstword $(CC))
CXX_OF_CC := $(call cxx_of_cc,$(notdir $(CC_COMPILER)))
ifeq ($(CXX_OF_CC),)
$(error CC=$(CC) names no C compiler whose C++ compiler is known (gcc, clang or cc): name it with CXX=)
endif
CXX := $(if $(findstring /,$(CC_COMPILER)),$(dir $(CC_COMPILER)))$(CXX_OF_CC) $(wordlist 2,$(words $(CC)),$(CC))
CXX := $(strip $(CXX))
export CXX
$(info C++ compiler: $(CXX), from CC=$(CC))
endif
endif
