#!/usr/bin/env bash
# scripts/test explains itself and refuses an unknown preset before it installs or builds anything.
#   test_usage.sh SOURCE_DIR
set -uo pipefail
script=$1/scripts/test
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for arg in --help -h; do
    out=$("$script" "$arg" 2>&1) || fail "$arg exits with $?"
    for word in dev asan fuzz "scripts/test dev" KELD_SKIP_DEPS=1; do
        grep -qF -- "$word" <<<"$out" || fail "$arg does not mention $word"
    done
done

# Without KELD_SKIP_DEPS: the refusal must come before any package installation.
out=$(env -u KELD_SKIP_DEPS "$script" dev nosuch 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "an unknown preset exits with $status"
[ "$(wc -l <<<"$out")" -eq 1 ] || fail "an unknown preset prints more than one line: $out"
grep -qF "unknown preset 'nosuch'" <<<"$out" || fail "the unknown preset is not named: $out"
echo "ok"
