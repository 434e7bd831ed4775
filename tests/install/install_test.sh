#!/bin/sh
# make install into a staging folder, as a package build does: the staged
# engine, started from another folder, must play from the staged book; make
# uninstall must then leave no file. The release build is installed as it is.
#   install_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -eu
src=$1 build=$2 work=$3
stage=$work/stage
rm -rf "$work" && mkdir -p "$work/elsewhere"
fail() { echo "$*"; exit 1; }

make -C "$src" --no-print-directory install DESTDIR="$stage" PREFIX=/usr BUILD_DIR="$build" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "make install failed"; }
for f in usr/games/vornaxel usr/share/games/vornaxel/book.bin usr/share/man/man6/vornaxel.6 \
         usr/share/doc/vornaxel/README.md; do
    [ -f "$stage/$f" ] || fail "make install left no $f"
done
[ -x "$stage/usr/games/vornaxel" ] || fail "the installed engine is not executable"

# The answer to a game's first move: from the book it comes at once, without a
# search (no "info depth" line); without the book (OwnBook false) it is searched.
# "quit" is sent once the move is there, since it would end a search at once.
first_move() {  # OWNBOOK
    out=$work/session.out
    : > "$out"
    {
        printf 'setoption name OwnBook value %s\nposition startpos\ngo wtime 1000 btime 1000\n' "$1"
        tries=0
        while ! grep -q '^bestmove' "$out" && [ $tries -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done
        echo quit
    } | (cd "$work/elsewhere" && "$stage/usr/games/vornaxel" > "$out")
    cat "$out"
}
book=$(first_move true)
searched=$(first_move false)
echo "$book" | grep -q '^bestmove ' || fail "no move: $book"
echo "$searched" | grep -q '^bestmove ' || fail "no move: $searched"
echo "$book" | grep -q '^info depth' && fail "the staged engine did not find the staged book: $book"
echo "$searched" | grep -q '^info depth' || fail "without the book the engine did not search: $searched"
echo "book: $(echo "$book" | grep '^bestmove'); search: $(echo "$searched" | grep '^bestmove')"

# Was it the staged book? Hidden, the engine searches (unless the prefix it was
# built for holds a book of an installation on this machine).
built_for=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ ! -e "$built_for/share/games/vornaxel/book.bin" ]; then
    mv "$stage/usr/share/games/vornaxel/book.bin" "$work/book.bin"
    first_move true | grep -q '^info depth' || fail "a book was found elsewhere than the staged one"
    mv "$work/book.bin" "$stage/usr/share/games/vornaxel/book.bin"
fi

# A GUI starts the installed engine in its own folder: learning goes to the
# user's data folder, and nothing is written beside the engine, even by root.
printf 'setoption name OwnBook value false\nsetoption name Position learning value true\nposition startpos\ngo depth 3\nquit\n' |
    (cd "$stage/usr/games" && HOME=$work/home XDG_DATA_HOME= "$stage/usr/games/vornaxel" > "$work/learn.out")
grep -q "^info string Position learning is kept in $work/home/.local/share/vornaxel/learn.bin\$" "$work/learn.out" ||
    fail "the installed engine did not say where it learns: $(cat "$work/learn.out")"
[ -f "$work/home/.local/share/vornaxel/learn.bin" ] || fail "the installed engine saved no learn.bin in the user's folder"
beside=$(ls -A "$stage/usr/games")
[ "$beside" = vornaxel ] || fail "the installed engine wrote beside itself: $beside"
echo "learning of the installed engine: $work/home/.local/share/vornaxel/learn.bin"

make -C "$src" --no-print-directory uninstall DESTDIR="$stage" PREFIX=/usr > "$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log"; fail "make uninstall failed"; }
left=$(find "$stage" ! -type d)
[ -z "$left" ] || fail "make uninstall left: $left"
[ ! -e "$stage/usr/share/games/vornaxel" ] || fail "make uninstall left the engine's data folder"
echo "make install and uninstall: no file left"
