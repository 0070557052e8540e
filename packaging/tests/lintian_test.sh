#!/bin/sh
# Packs the built tree as a Debian package and runs lintian on it: it must report
# nothing but the placeholder maintainer address (a packager sets the real one with
# KORVANE_PACKAGE_CONTACT). Exits 77 (skipped) where lintian is not installed.
#   lintian_test.sh CPACK BUILD_DIR WORK_DIR
set -u
cpack=$1 build=$2 work=$3

command -v lintian >/dev/null 2>&1 || { echo "lintian is not installed: skipped"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB failed" >&2
    exit 1
fi
set -- "$work"/korvane_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "FAIL: expected one korvane_*.deb in $work" >&2; exit 1; }
# Errors and warnings only; lintian's exit status says nothing more than its tags.
lintian --fail-on none --suppress-tags-from-file /dev/null "$1" >"$work/lintian.log" 2>&1
cat "$work/lintian.log"
# The address alone: lintian names it without the maintainer's name.
address=$(dpkg-deb -f "$1" Maintainer | sed 's/.*<\(.*\)>.*/\1/')
others=$(grep -E '^[EW]: ' "$work/lintian.log" | grep -v -F "$address")
if [ -n "$others" ]; then
    echo "FAIL: lintian reports more than the placeholder maintainer address:" >&2
    printf '%s\n' "$others" >&2
    exit 1
fi
echo "ok"
