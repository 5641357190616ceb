#!/usr/bin/env bash
# scripts/demo refuses a taken port before it installs or builds anything, and a start that fails
# later (the database cannot have its port) removes the demo folder it made.
#   demo_port_taken.sh SOURCE_DIR BUILD_DIR PORT
# The demo would use PORT, PORT+1 and PORT+2; BUILD_DIR's programs stand for a build.
set -euo pipefail
src=$1 build=$2 port=$3
work=$(mktemp -d /tmp/keld-demoport.XXXXXX)
chmod 755 "$work"
holder=
finish() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- the demo's output:" >&2
    cat "$work/out" >&2 || true
    exit 1
}
# Holds PORT on 127.0.0.1: listening (taken for every client), or only bound (connections are
# refused, yet no server can listen there).
hold() {
    rm -f "$work/holder" # a "ready" left by the last holder must not pass for this one's
    python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1])))
if sys.argv[2] == "listen": s.listen()
print("ready", flush=True); time.sleep(600)' "$port" "$1" >"$work/holder" &
    holder=$!
    for _ in $(seq 50); do
        grep -q ready "$work/holder" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "could not hold port $port"
}
release() {
    kill "$holder" && wait "$holder" 2>/dev/null || true
    holder=
}
demo() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY KELD_SKIP_DEPS=1 KELD_DEMO_DIR="$work/demo" KELD_DEMO_BUILD_DIR="$build" \
        KELD_DEMO_DB_PORT="$port" KELD_DEMO_GEO_PORT=$((port + 1)) KELD_DEMO_UPDATE_PORT=$((port + 2)) \
        timeout 300 "$src/scripts/demo" >"$work/out" 2>&1 </dev/null || status=$?
}

hold listen
demo
[ "$status" = 1 ] || fail "a taken port ends the demo with $status"
grep -q "port $port on 127.0.0.1 (the database) is taken" "$work/out" || fail "the taken port is not named"
grep -qF "KELD_DEMO_DB_PORT=PORT" "$work/out" || fail "the variable that picks another port is not named"
! grep -q '^\[1/' "$work/out" || fail "the demo went on to its steps"
[ ! -e "$work/demo" ] || fail "the refused demo made its folder"
release

hold bind
demo
[ "$status" != 0 ] || fail "the demo started although its database could not listen"
grep -q "Removed the demo folder this start made" "$work/out" || fail "the failed start says nothing of cleaning up"
[ ! -e "$work/demo" ] || fail "the failed start left $(du -sh "$work/demo" | cut -f1) in the demo folder"
! ps -eww -o args= | grep -F -- "$work/demo" | grep -v grep || fail "processes of the failed start are running"
release
echo "ok"
