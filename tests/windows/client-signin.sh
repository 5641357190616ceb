#!/usr/bin/env bash
# The client under Wine as a clerk meets it: KELD.exe on an X display of its own, pointed at the
# reference database, shows its window; the clerk types the shop's ID, Tab, the password and
# Ctrl+Enter (the sign-in button's key);
# the client signs in, F1 lists today's orders, F2 opens the payment pane. Before that a second KELD.exe is started: it must
# end by itself (the first copy holds the machine's marker) and leave one window. Screenshots of
# each step go to SHOTS.
#
#   client-signin.sh KELD.exe WINE-RUN REFDB-SCRIPT REFDB-DIR SHOTS
#
# Runs in a throwaway Wine prefix (its settings, its credential store), removed at the end.
set -euo pipefail
. "$(dirname "$0")/wine-profile.sh"
client=$1 wine_run=$2 refdb=$3 refdb_dir=$4 shots=$5
work=$(mktemp -d)
xvfb=
cleanup() {
    WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "client-signin: the command on line $LINENO failed" >&2' ERR
fail() {
    echo "client-signin: $*" >&2
    [ -z "${DISPLAY:-}" ] || import -window root "$shots/failed.png" 2>/dev/null || true
    exit 1
}
mkdir -p "$shots"
export KELD_WINEPREFIX=$work/wine ODBCSYSINI=$refdb_dir ODBCINI=$refdb_dir/odbc.ini
unset WINEDEBUG
# The client's window goes to this test's X display: not to Qt's offscreen platform, which the
# headless test runs name for every other test (wine-run would hand it on to the client).
unset QT_QPA_PLATFORM

own_display "$work" || fail "Xvfb did not start"

# A fresh database: the test before this one may have left another program version named in it,
# and the client would then go to its update instead of its window.
"$refdb" reset "$refdb_dir" >/dev/null || fail "the reference database could not be reset"
settings='HKCU\Software\CKELDApp\KELD\SETTING'
"$wine_run" reg add "$settings" /v DB_CONNECTION /t REG_SZ /d "$(cat "$refdb_dir/connection.txt")" /f >/dev/null
# The machine's clock is not the client's to set here.
"$wine_run" reg add "$settings" /v SyncClock /t REG_SZ /d false /f >/dev/null

started=$SECONDS
"$wine_run" "$client" >"$work/client.log" 2>&1 &
window=$(timeout 300 xdotool search --sync --onlyvisible --name '^CKELDApp$' | head -n1) ||
    fail "no window titled CKELDApp within 300 s; the client said: $(tail -n 5 "$work/client.log")"
echo "window after $((SECONDS - started)) s"
sleep 2
import -window root "$shots/signin.png"

# A second copy raises the first and ends.
second_started=$SECONDS
timeout 60 "$wine_run" "$client" >"$work/second.log" 2>&1 || fail "a second KELD.exe did not end by itself within 60 s"
windows=$(xdotool search --onlyvisible --name '^CKELDApp$' | wc -l)
[ "$windows" = 1 ] || fail "$windows windows titled CKELDApp after a second start"
echo "a second copy ended after $((SECONDS - second_started)) s, one window"

# Whether a session other than this check's has sent a statement naming the procedure.
called() {
    "$refdb" psql "$refdb_dir" -qAt -c \
        "select count(*) from pg_stat_activity where pid <> pg_backend_pid() and query ilike '%$1%'"
}
wait_for_call() {
    for _ in $(seq 120); do
        [ "$(called "$1")" -gt 0 ] && return 0
        sleep 0.5
    done
    fail "$2"
}
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool type --delay 60 demoshop
xdotool key Tab
xdotool type --delay 60 demo1234
xdotool key ctrl+Return
wait_for_call xf_Login_Check_Partner "no sign-in: the client never checked the password"
sleep 2
import -window root "$shots/signed-in.png"
# F1: 대리접수, which lists today's orders; F2: 고객결제.
xdotool key F1
wait_for_call xf_Partner_TodayOrderGet_PartnerWeb "F1 did not open today's orders"
echo "signed in and listed today's orders after $((SECONDS - started)) s"
sleep 2
import -window root "$shots/orders.png"
xdotool key F2
sleep 3
import -window root "$shots/payment.png"
