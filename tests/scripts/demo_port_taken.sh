#!/usr/bin/env bash
# scripts/demo refuses a taken port before it installs or builds anything (listened on, bound, or
# held by another program's outgoing connection), a service that does not start is named and the
# demo folder the start made is removed, and a port among the system's outgoing ones gets a note.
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
# Holds a port (PORT unless given) on 127.0.0.1: listening (taken for every client), only bound
# (connections are refused, yet no server can listen there), or as the local end of a connection
# to a listener elsewhere (as an outgoing connection of another program holds its port).
hold() {
    rm -f "$work/holder" # a "ready" left by the last holder must not pass for this one's
    python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1])))
if sys.argv[2] == "listen": s.listen()
if sys.argv[2] == "connect":
    peer = socket.socket(); peer.bind(("127.0.0.1", 0)); peer.listen(); s.connect(peer.getsockname())
print("ready", flush=True); time.sleep(600)' "${2:-$port}" "$1" >"$work/holder" &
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
demo() { # [BUILD_DIR [UPDATE_PORT]]
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY KELD_SKIP_DEPS=1 KELD_DEMO_DIR="$work/demo" \
        KELD_DEMO_BUILD_DIR="${1:-$build}" KELD_DEMO_DB_PORT="$port" KELD_DEMO_GEO_PORT=$((port + 1)) \
        KELD_DEMO_UPDATE_PORT="${2:-$((port + 2))}" \
        timeout 300 "$src/scripts/demo" >"$work/out" 2>&1 </dev/null || status=$?
}
cleaned_up() {
    grep -q "Removed the demo folder this start made" "$work/out" || fail "the failed start says nothing of cleaning up"
    [ ! -e "$work/demo" ] || fail "the failed start left $(du -sh "$work/demo" | cut -f1) in the demo folder"
    ! ps -eww -o args= | grep -F -- "$work/demo" | grep -v grep || fail "processes of the failed start are running"
}

# Refused before any step: a port listened on, one only bound (a client's connection would be
# refused there, yet no server can listen), one held as the local end of another program's
# connection.
for case in "listen|$port|database|KELD_DEMO_DB_PORT" "bind|$port|database|KELD_DEMO_DB_PORT" \
            "connect|$((port + 2))|update server|KELD_DEMO_UPDATE_PORT"; do
    IFS='|' read -r mode held what variable <<<"$case"
    hold "$mode" "$held"
    demo
    [ "$status" = 1 ] || fail "a port held ($mode) ends the demo with $status"
    grep -q "port $held on 127.0.0.1 (the $what) is taken" "$work/out" || fail "the port held ($mode) is not named"
    grep -qF "$variable=PORT" "$work/out" || fail "the variable that picks another port is not named ($mode)"
    ! grep -q '^\[1/' "$work/out" || fail "the demo went on to its steps ($mode)"
    [ ! -e "$work/demo" ] || fail "the refused demo made its folder ($mode)"
    release
done

# A service that does not start: the update server of this build ends at once. A port among the
# outgoing ones gets its note first.
fake=$work/build
mkdir -p "$fake/tools/geo-standin" "$fake/tools/update-server" "$fake/tools/updater"
for program in KELD tools/geo-standin/keld-geo-standin tools/updater/Zrrn; do
    ln -s "$build/$program" "$fake/$program"
done
printf '#!/bin/sh\necho "keld-update-server: cannot listen" >&2\nexit 1\n' >"$fake/tools/update-server/keld-update-server"
chmod +x "$fake/tools/update-server/keld-update-server"
read -r low high </proc/sys/net/ipv4/ip_local_port_range
inside=$((high - 7))
while ! python3 -c 'import socket, sys; s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1])))' "$inside" 2>/dev/null; do
    inside=$((inside - 1))
done
demo "$fake" "$inside"
[ "$status" != 0 ] || fail "the demo went on without its update server"
grep -q "note: port $inside (the update server) lies in $low-$high" "$work/out" \
    || fail "a port among the outgoing ones gets no note"
grep -q "the update server did not start" "$work/out" || fail "the update server that did not start is not named"
grep -q "keld-update-server: cannot listen" "$work/out" || fail "the update server's log is not shown"
! grep -q '^\[4/' "$work/out" || fail "the demo went on to its session"
cleaned_up
echo "ok"
