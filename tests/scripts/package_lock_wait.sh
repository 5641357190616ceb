#!/usr/bin/env bash
# scripts/deps waits for a package lock another program holds, saying so, and gives up after its
# bound: the wait of scripts/apt-lock.sh on a lock file of the test's own.
#   package_lock_wait.sh SOURCE_DIR
set -uo pipefail
. "$1/scripts/apt-lock.sh"
lock=$(mktemp /tmp/keld-lock.XXXXXX)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -f "$lock"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Holds a POSIX lock on the file, as apt and dpkg do, for $1 seconds.
hold() {
    # A "ready" left by the last holder must not pass for this one's.
    rm -f "$lock.ready"
    python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "w"); fcntl.lockf(f, fcntl.LOCK_EX); print("ready", flush=True)
time.sleep(float(sys.argv[2]))' "$lock" "$1" >"$lock.ready" &
    holder=$!
    for _ in $(seq 50); do
        grep -q ready "$lock.ready" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "could not hold the lock"
}

wait_for_package_lock 5 "$lock" 2>"$lock.err" || fail "a free lock is waited for"
[ ! -s "$lock.err" ] || fail "a free lock gives a message: $(cat "$lock.err")"

hold 3
[ "$(lock_holder "$lock")" = "$holder" ] || fail "the holder is not found"
start=$SECONDS
wait_for_package_lock 30 "$lock" 2>"$lock.err" || fail "the wait ended before the lock was free"
[ $((SECONDS - start)) -ge 2 ] || fail "the wait ended at once"
grep -q "holds the package lock" "$lock.err" || fail "the wait says nothing: $(cat "$lock.err")"
wait "$holder"
holder=

hold 60
wait_for_package_lock 2 "$lock" 2>"$lock.err" && fail "the wait did not give up at its bound"
grep -q "still held after 2 s" "$lock.err" || fail "giving up says nothing: $(cat "$lock.err")"
rm -f "$lock.ready" "$lock.err"
echo "ok"
