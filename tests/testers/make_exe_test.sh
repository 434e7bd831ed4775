#!/bin/sh
# The testers' build, make EXE=NAME, on a PATH without CMake and on a system
# without the Syzygy library's header (libfathom-dev): it must build without a
# warning, NAME must bench the node count of the CMake build, and it must probe
# the tables of TABLES where the library (libfathom1) is installed.
#   make_exe_test.sh SOURCE_DIR WORK_DIR CXX CMAKE_BUILT_ENGINE TABLES
set -eu
src=$1 work=$2 cxx=$3 engine=$4 tables=$5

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

# The system as the compiler sees it, but for the Syzygy header.
mkdir -p "$work/sysroot/usr/include"
for entry in /usr/include/*; do
    case ${entry##*/} in tbprobe.h | tbconfig.h) continue ;; esac
    ln -s "$entry" "$work/sysroot/usr/include/"
done
for dir in lib lib32 lib64 libx32 usr/lib usr/lib32 usr/lib64 usr/libx32; do
    [ -e "/$dir" ] && ln -s "/$dir" "$work/sysroot/$dir"
done
# The compiler called through a script of its name that gives it that view (a
# CXX with the option in it would put an = in make's target names).
mkdir -p "$work/compiler"
printf '#!/bin/sh\nexec %s --sysroot=%s "$@"\n' "$cxx" "$work/sysroot" > "$work/compiler/${cxx##*/}"
chmod +x "$work/compiler/${cxx##*/}"
cxx=$work/compiler/${cxx##*/}
if echo '#include <tbprobe.h>' | "$cxx" -E -x c++ - >/dev/null 2>&1; then echo "tbprobe.h still found"; exit 1; fi

PATH=$work/path make -C "$src" -j2 EXE="$work/engine" EXE_DIR="$work/objects" CXX="$cxx" > "$work/build.log" 2>&1 || {
    cat "$work/build.log"; echo "make EXE=NAME failed"; exit 1; }
if grep -i 'warning' "$work/build.log"; then echo "make EXE=NAME warned"; exit 1; fi

cd "$work/run"
made=$("$work/engine" bench | grep '^Nodes searched:')
expected=$("$engine" bench | grep '^Nodes searched:')
echo "make EXE=NAME: $made; CMake build: $expected"
[ -n "$made" ] && [ "$made" = "$expected" ]

if [ ! -e "$tables/KRvKR.rtbw" ]; then echo "no Syzygy tables in $tables: the probe is not tried"; exit 0; fi
# The input stays open until the search has ended: its end would stop it.
said=$( (printf 'setoption name SyzygyPath value %s\nposition fen 8/8/1k6/8/8/K6R/2r5/8 w - - 0 1\ngo depth 8\n' \
    "$tables"; sleep 3; echo quit) | "$work/engine")
echo "$said" | grep '^info string'
if echo "$said" | grep -q 'libfathom.so.1 is not installed'; then echo "no libfathom1: the probe is not tried"; exit 0; fi
echo "$said" | grep -q '^info nodes .*tbhits [1-9]' || { echo "make EXE=NAME does not probe the tables"; exit 1; }
