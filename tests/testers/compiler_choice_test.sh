#!/bin/sh
# The compiler of the testers' build when only CC= is given, as testers' workers
# name it: the C++ compiler of that C compiler, or a stop that says so. Read from
# the commands that make EXE=NAME would run (make -n), and from the CXX that the
# CMake builds get.
#   compiler_choice_test.sh SOURCE_DIR WORK_DIR
set -eu
src=$1 work=$2
# Only what each case gives: not the compilers, nor the settings of a make that runs the tests.
unset CC CXX MAKEFLAGS MFLAGS MAKELEVEL
rm -rf "$work" && mkdir -p "$work/bin"

# Compilers of a version this machine lacks, in a folder of their own.
for pair in "g++-77 g++" "clang++-77 clang++"; do
    set -- $pair
    printf '#!/bin/sh\nexec %s "$@"\n' "$2" > "$work/bin/$1"
    chmod +x "$work/bin/$1"
done
: > "$work/bin/gcc-77" && : > "$work/bin/clang-77" && chmod +x "$work/bin/gcc-77" "$work/bin/clang-77"
PATH=$work/bin:$PATH
export PATH

failed=0
# The compiler of the first compile command of make EXE=NAME with these settings.
compiler_of() {
    make -n -C "$src" --no-print-directory EXE="$work/engine" EXE_DIR="$work/objects" PGO=0 "$@" 2>&1 |
        sed -n 's/^cd [^ ]* && \([^ ]*\)  *-std=c++20 .* -c .*/\1/p' | head -n 1
}
expect() {
    want=$1
    shift
    got=$(compiler_of "$@")
    if [ "$got" = "$want" ]; then echo "ok: $* -> $got"; else echo "FAILED: $* -> '$got', not '$want'"; failed=1; fi
}
expect clang++ CC=clang
expect g++ CC=gcc
expect "$work/bin/g++-77" CC="$work/bin/gcc-77"
expect clang++-77 CC=clang-77
expect c++ CC=cc
expect clang++ CC=clang++
expect g++ CC=clang CXX=g++   # CXX, when given, is the compiler
expect g++                    # neither: make's default

# A C compiler without a known C++ twin stops the build, and says what to do.
if out=$(make -n -C "$src" --no-print-directory EXE="$work/engine" EXE_DIR="$work/objects" CC=tcc 2>&1); then
    echo "FAILED: CC=tcc went on: $(echo "$out" | tail -n 3)"; failed=1
elif echo "$out" | grep -q 'CC=tcc .*CXX='; then
    echo "ok: CC=tcc stops"
else
    echo "FAILED: CC=tcc stopped without naming CXX=: $(echo "$out" | tail -n 3)"; failed=1
fi

# The CMake builds (make, make test) take the compiler from CXX in their environment.
env_cxx=$(make -C "$src" --no-print-directory --eval 'print-cxx: ; @echo "$$CXX"' print-cxx CC=clang | tail -n 1)
if [ "$env_cxx" = clang++ ]; then echo "ok: CMake gets clang++"; else echo "FAILED: CMake gets '$env_cxx'"; failed=1; fi
exit $failed
