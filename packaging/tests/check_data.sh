#!/bin/sh
# Validates the files the package installs for the desktop:
#   check_data.sh desktop FILE   the desktop entry (desktop-file-validate)
#   check_data.sh metainfo FILE  the AppStream metainfo (appstreamcli, no network)
#   check_data.sh man FILE...    manual pages render with no groff warning
# Any error or warning fails, and so does a missing tool: scripts/setup package
# installs them.
set -u
kind=$1
shift

need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    echo "FAIL: $1 is missing (Debian package $2; scripts/setup package installs it)" >&2
    exit 1
}

status=0
case "$kind" in
    desktop)
        need desktop-file-validate desktop-file-utils
        for file in "$@"; do
            # Exit 0 still allows warnings and hints: those count as faults here too.
            if ! out=$(desktop-file-validate "$file" 2>&1) || [ -n "$out" ]; then
                printf 'FAIL: %s\n%s\n' "$file" "$out" >&2
                status=1
            fi
        done ;;
    metainfo)
        need appstreamcli appstream
        for file in "$@"; do
            # Fails on errors and warnings; notes ("I:") and pedantic hints pass.
            if ! out=$(appstreamcli validate --no-net --no-color --explain "$file" 2>&1); then
                printf 'FAIL: %s\n%s\n' "$file" "$out" >&2
                status=1
            fi
        done ;;
    man)
        need groff groff-base
        for file in "$@"; do
            # -ww: every warning troff has; -z: format but print nothing but them.
            out=$(groff -man -ww -z "$file" 2>&1)
            if [ $? -ne 0 ] || [ -n "$out" ]; then
                printf 'FAIL: %s\n%s\n' "$file" "$out" >&2
                status=1
            fi
        done ;;
    *)
        echo "check_data.sh: unknown kind '$kind'" >&2
        exit 2 ;;
esac
exit $status
