#!/bin/sh
# Packs the built tree as a Debian package with cpack, unpacks it into a scratch root
# and checks what a user gets: the files are where they belong, the command runs from
# the unpacked tree, and the dependencies (found by dpkg-shlibdeps) name the C library
# and, with the window, Qt.
#   deb_test.sh CPACK BUILD_DIR WORK_DIR VERSION WITH_WINDOW(0|1)
# A missing tool fails the test: scripts/setup package installs them.
set -u
cpack=$1 build=$2 work=$3 version=$4 window=$5

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file; do
    command -v "${tool%%:*}" >/dev/null 2>&1 ||
        fail "${tool%%:*} is missing (Debian package ${tool#*:}; scripts/setup package installs it)"
done

rm -rf "$work"
mkdir -p "$work"
# -B: the package and cpack's staging tree go to the scratch folder, not the build's.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
fi
set -- "$work"/korvane_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one korvane_*.deb in $work, found: $*"
deb=$1
echo "package: $deb"

[ "$(dpkg-deb -f "$deb" Package)" = korvane ] || fail "Package is not korvane"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[ -n "$depends" ] || fail "Depends is empty (dpkg-shlibdeps did not run?)"
has_dependency() {
    printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -q "^$1\( \|$\)"
}
has_dependency libc6 || fail "Depends names no libc6"
if [ "$window" = 1 ]; then
    has_dependency libqt6widgets6 || fail "Depends names no libqt6widgets6 (the window's Qt)"
fi

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
expect="usr/bin/korvane-scan usr/share/man/man1/korvane-scan.1.gz
        usr/share/doc/korvane/copyright usr/share/doc/korvane/changelog.gz"
if [ "$window" = 1 ]; then
    expect="$expect usr/bin/korvane usr/share/man/man1/korvane.1.gz
            usr/share/applications/org.korvane.Korvane.desktop
            usr/share/metainfo/org.korvane.Korvane.metainfo.xml
            usr/share/icons/hicolor/scalable/apps/org.korvane.Korvane.svg"
fi
for path in $expect; do
    [ -f "$root/$path" ] || fail "the package lacks /$path"
done
for program in korvane-scan korvane; do
    [ -f "$root/usr/bin/$program" ] || continue
    [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
    file -b "$root/usr/bin/$program" | grep -q "not stripped" && fail "/usr/bin/$program is not stripped"
done
# Anything outside /usr would be a stray install rule (or an absolute destination).
stray=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$stray" ] || fail "the package installs outside /usr: $stray"

# The command runs from the unpacked tree with the system's libraries only.
out=$("$root/usr/bin/korvane-scan" --version 2>&1) || fail "korvane-scan --version from the package failed: $out"
[ "$out" = "korvane-scan $version" ] || fail "korvane-scan --version printed '$out', not 'korvane-scan $version'"
echo "ok"
