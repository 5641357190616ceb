#!/usr/bin/env bash
# scripts/package refuses, before it installs or builds anything, a build tree whose client trusts
# the demo update key, unless KELD_PACKAGE_ALLOW_DEMO_KEY=1; a tree with another key or none goes on
# to the build (which fails here: the trees are empty stand-ins).
#   package_demo_key.sh SOURCE_DIR
set -uo pipefail
src=$1
work=$(mktemp -d /tmp/keld-package-key.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
demo_key=$(sed -n 2p "$src/demo/update-key-DEMO-ONLY/minisign.pub")
tree() { # name key-line
    mkdir -p "$work/$1"
    touch "$work/$1/CPackConfig.cmake"
    printf '%s\n' "CMAKE_BUILD_TYPE:STRING=Release" "$2" >"$work/$1/CMakeCache.txt"
}
tree demo "KELD_UPDATE_PUBLIC_KEY:STRING=$demo_key"
tree own "KELD_UPDATE_PUBLIC_KEY:STRING=RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3"
tree none "KELD_UPDATE_PUBLIC_KEY:STRING="
tree unknown "CMAKE_INSTALL_PREFIX:PATH=/usr"

package() { # tree [VAR=value...]: the output, with the exit status on the last line
    local t=$1
    shift
    env -u KELD_UPDATE_PUBLIC_KEY -u KELD_PACKAGE_ALLOW_DEMO_KEY KELD_SKIP_DEPS=1 \
        KELD_PACKAGE_BUILD_DIR="$work/$t" "$@" "$src/scripts/package" "$work/out" 2>&1
    echo "exit $?"
}

out=$(package demo)
grep -q "trusts the demo update key" <<<"$out" || fail "the demo key is not named: $out"
grep -q "KELD_PACKAGE_ALLOW_DEMO_KEY=1" <<<"$out" || fail "the way out is not named: $out"
grep -q "== building" <<<"$out" && fail "a tree with the demo key is built: $out"
[ "$(tail -n1 <<<"$out")" = "exit 1" ] || fail "a tree with the demo key: $out"

out=$(package unknown)
grep -q "names no KELD_UPDATE_PUBLIC_KEY" <<<"$out" || fail "a tree without a key entry: $out"
grep -q "== building" <<<"$out" && fail "a tree without a key entry is built: $out"

for case in "demo KELD_PACKAGE_ALLOW_DEMO_KEY=1" own none; do
    # shellcheck disable=SC2086
    out=$(package $case)
    grep -q "== building" <<<"$out" || fail "$case is not built: $out"
done

# The client drops blanks around the key and takes a whole minisign.pub text, so the demo key
# written so is the demo key all the same.
variants=(" $demo_key" "$demo_key " $'\t'"$demo_key" "$demo_key"$'\r' $'\v'"$demo_key"$'\f')
for i in "${!variants[@]}"; do
    tree "blank$i" "KELD_UPDATE_PUBLIC_KEY:STRING=${variants[i]}"
    out=$(package "blank$i")
    grep -q "trusts the demo update key" <<<"$out" && ! grep -q "== building" <<<"$out" \
        || fail "a tree with the demo key written as $(printf %q "${variants[i]}") is built: $out"
done
variants+=("$demo_key"$'\n' "$(cat "$src/demo/update-key-DEMO-ONLY/minisign.pub")")

# The package preset with the demo key named: refused before the configure.
for key in "$demo_key" "${variants[@]}"; do
    out=$(env -u KELD_PACKAGE_BUILD_DIR KELD_SKIP_DEPS=1 KELD_UPDATE_PUBLIC_KEY="$key" \
              "$src/scripts/package" "$work/out" 2>&1)
    status=$?
    [ "$status" -eq 1 ] && grep -q "KELD_UPDATE_PUBLIC_KEY trusts the demo update key" <<<"$out" \
        || fail "KELD_UPDATE_PUBLIC_KEY set to the demo key as $(printf %q "$key"): $status $out"
    grep -q "== building" <<<"$out" && fail "the package preset with the demo key is built: $out"
done
echo "ok"
