#!/usr/bin/env bash
# The installer's whole test without the client: stages the stand-in (standin-stage.sh), builds its
# setup with package/windows/make-installer and runs installer.sh on it, all in a temporary folder.
#   tests/windows/standin-installer.sh [QT_PREFIX]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(KELD VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
work=$(mktemp -d /tmp/keld-standin-installer.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$here/standin-stage.sh" "$work/stage" "$@"
started=$(date +%s%N)
setup=$("$src/package/windows/make-installer" "$work/stage" "$work/out" "$version")
printf '%-34s %6d ms (%d KB)\n' "make-installer" $((($(date +%s%N) - started) / 1000000)) \
    $(($(stat -c %s "$setup") / 1024))
"$here/installer.sh" "$setup" CKELDApp "$work/stage"
