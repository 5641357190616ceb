#!/usr/bin/env bash
# scripts/demo runs the client against a session bus and keyring of its own and leaves nothing
# running: the processes of a demo run are listed while the client runs and again after it has
# closed, and the keyring and home folder of the user are checked to be untouched.
#   demo_leaves_nothing.sh SOURCE_DIR BUILD_DIR PORT close|stop
# close: the client closes; stop: the demo script is sent SIGTERM while the client runs.
# The demo uses PORT, PORT+1 and PORT+2 (database, geocoding stand-in, update server) and the
# programs of BUILD_DIR. Run it under tests/support/with-keyring: its home folder, session bus and
# unlocked keyring stand for the user's own.
set -euo pipefail
src=$1 build=$2 port=$3 ending=$4
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "run me under tests/support/with-keyring" >&2; exit 2; }

# In /tmp: the database server, running as the postgres user, must reach the demo folder.
work=$(mktemp -d /tmp/keld-demotest.XXXXXX)
chmod 755 "$work"
demo=$work/demo
demo_pid=
finish() {
    if [ -n "$demo_pid" ]; then
        kill "$demo_pid" 2>/dev/null || true
        wait "$demo_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- the demo's output:" >&2
    cat "$work/demo.log" >&2 || true
    exit 1
}

# "pid command" of every live process whose command line or environment names this run's folder.
snapshot() { ps -eww e -o pid=,args= >"$work/ps.txt"; }
of_this_run() {
    snapshot
    grep -F -- "$work" "$work/ps.txt" | awk '{ print $1, $2 }' || true
}
home_files() { (cd "$HOME" && find . -type f -exec sha256sum {} + | sort -k 2); }

# The user's side: their keyring holds an item, and the home folder's files are noted.
printf '%s' user-secret | secret-tool store --label="the user's own" keld-demo-test user
home_before=$(home_files)

# A remembered ID and password in the demo's settings, so the client asks the keyring at start.
mkdir -p "$demo/config/CKELDApp"
printf '[SETTING]\nCHECK_ID=1\nCHECK_PW=1\nUSER_ID=demoshop\n' >"$demo/config/CKELDApp/KELD.conf"

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM KELD_SKIP_DEPS=1 KELD_DEMO_DIR="$demo" \
    KELD_DEMO_DB_PORT="$port" KELD_DEMO_GEO_PORT=$((port + 1)) KELD_DEMO_UPDATE_PORT=$((port + 2)) \
    KELD_DEMO_BUILD_DIR="$build" KELD_INSTANCE_DIR="$work/instance" \
    "$src/scripts/demo" >"$work/demo.log" 2>&1 </dev/null &
demo_pid=$!

# The client is up once its single-instance socket listens; it then reads the keyring.
client=
for _ in $(seq 600); do
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before the client started"
    client=$(of_this_run | awk -v p="$build/KELD" '$2 == p { print $1 }')
    [ -n "$client" ] && [ -S "$work/instance/KELD.sock" ] && break
    sleep 0.2
done
[ -n "$client" ] || fail "the client did not start"
sleep 3
during=$(of_this_run)
echo "--- processes of the demo while the client runs:"
echo "$during"
for program in "$build/KELD" keld-geo-standin keld-update-server postgres dbus-daemon \
               gnome-keyring-daemon Xvfb; do
    grep -q -- "$program" <<<"$during" || fail "no $program among the demo's processes"
done

# The client's session: a bus and a keyring of its own under the demo folder.
client_env=$(tr '\0' '\n' <"/proc/$client/environ")
client_bus=$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' <<<"$client_env")
[ -n "$client_bus" ] || fail "the client has no session bus"
[ "$client_bus" != "$DBUS_SESSION_BUS_ADDRESS" ] || fail "the client uses the user's session bus"
grep -qx "XDG_RUNTIME_DIR=$demo/run" <<<"$client_env" || fail "the client's runtime folder is not the demo's"
printf '%s' demo-secret |
    DBUS_SESSION_BUS_ADDRESS=$client_bus secret-tool store --label="the demo's" keld-demo-test demo \
    || fail "the demo's keyring does not take a password"
ls "$demo"/data/keyrings/*.keyring >/dev/null 2>&1 || fail "no keyring file in the demo folder"

case "$ending" in
    close) kill -TERM "$client" ;;
    stop) kill -TERM "$demo_pid" ;;
    *) echo "unknown ending $ending" >&2; exit 2 ;;
esac
for _ in $(seq 600); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$demo_pid" 2>/dev/null && fail "the demo did not end ($ending)"
wait "$demo_pid" || true
demo_pid=

grep -F XDG_RUNTIME_DIR "$work/demo.log" && fail "the client complains about its runtime folder"
left=$(of_this_run)
[ -z "$left" ] || fail "processes of the demo are still running after it ended:
$left"

# The user's keyring: their item is unchanged and the demo's never reached it; nothing written
# into the home folder.
[ "$(secret-tool lookup keld-demo-test user)" = user-secret ] || fail "the user's keyring item changed"
[ -z "$(secret-tool lookup keld-demo-test demo)" ] || fail "the demo wrote into the user's keyring"
home_after=$(home_files)
[ "$home_before" = "$home_after" ] || fail "the demo wrote into the home folder:
$(diff <(echo "$home_before") <(echo "$home_after") || true)"
echo "ok: nothing of the demo is left running; the user's keyring and home folder are untouched"
