#!/bin/sh
# Packs an installation staged by `make install PREFIX=/usr DESTDIR=OUT/debian/vornaxel`
# (the layout of a Debian source tree, which dpkg-shlibdeps expects) into
# OUT/vornaxel_VERSION_ARCH.deb with Debian's own tools, then runs lintian on
# it, which must report no error.
#   make-deb.sh OUT
set -eu
out=$(cd "$1" && pwd)
root=$out/debian/vornaxel
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

version=$(sed -n 's/^project(vornaxel VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
changelog_version=$(sed -n '1s/^vornaxel (\([^)]*\)).*/\1/p' "$here/changelog")
if [ "$version" != "$changelog_version" ]; then
    echo "packaging/debian/changelog is for $changelog_version, the engine is $version: add an entry"
    exit 1
fi
arch=$(dpkg --print-architecture)
doc=$root/usr/share/doc/vornaxel

# As Debian's helpers leave a package: the binary stripped of its symbols,
# manual page, README and changelog compressed without a time stamp, the
# copyright file beside them.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$root/usr/games/vornaxel"
gzip -9nf "$root/usr/share/man/man6/vornaxel.6" "$doc/README.md"
cp "$here/changelog" "$doc/changelog"
gzip -9nf "$doc/changelog"
cp "$here/copyright" "$doc/copyright"
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/games/vornaxel"

# The libraries the engine links, as dpkg-shlibdeps finds them (it reads the
# package's name from debian/control and knows the package's root by DEBIAN/).
mkdir -p "$root/DEBIAN"
printf 'Source: vornaxel\n\nPackage: vornaxel\nArchitecture: any\n' > "$out/debian/control"
depends=$(cd "$out" && dpkg-shlibdeps -O -edebian/vornaxel/usr/games/vornaxel | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies"; exit 1; }

size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
    "$here/control.in" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$out/vornaxel_${version}_$arch.deb
rm -f "$out"/vornaxel_*.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb"
# The tablebase library is opened at run time, which dpkg-shlibdeps cannot see:
# the package recommends it itself.
dpkg-deb -f "$deb" Recommends | grep -qw libfathom1 || { echo "the package does not recommend libfathom1"; exit 1; }
echo "lintian $deb:"
lintian --fail-on error --info "$deb"
echo "$deb"
