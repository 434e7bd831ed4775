#!/bin/sh
# The testers' build, make EXE=NAME, on a PATH without CMake: it must build
# without a warning, and NAME must bench the node count of the CMake build.
#   make_exe_test.sh SOURCE_DIR WORK_DIR CXX CMAKE_BUILT_ENGINE
set -eu
src=$1 work=$2 cxx=$3 engine=$4

# Every command of the PATH but CMake's.
rm -rf "$work" && mkdir -p "$work/path" "$work/run"
IFS=:
for dir in $PATH; do
    for tool in "$dir"/*; do
        name=${tool##*/}
        case $name in cmake | ctest | cpack | ccmake) continue ;; esac
        [ -x "$tool" ] && [ ! -e "$work/path/$name" ] && ln -s "$tool" "$work/path/$name"
    done
done
unset IFS
if PATH=$work/path command -v cmake >/dev/null; then echo "cmake still on the PATH"; exit 1; fi

PATH=$work/path make -C "$src" -j2 EXE="$work/engine" EXE_DIR="$work/objects" CXX="$cxx" > "$work/build.log" 2>&1 || {
    cat "$work/build.log"; echo "make EXE=NAME failed"; exit 1; }
if grep -i 'warning' "$work/build.log"; then echo "make EXE=NAME warned"; exit 1; fi

cd "$work/run"
made=$("$work/engine" bench | grep '^Nodes searched:')
expected=$("$engine" bench | grep '^Nodes searched:')
echo "make EXE=NAME: $made; CMake build: $expected"
[ -n "$made" ] && [ "$made" = "$expected" ]
