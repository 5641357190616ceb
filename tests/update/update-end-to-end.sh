#!/usr/bin/env bash
# A whole update as a shop's counter meets it, on an X display of its own: version A is installed,
# the reference database names the next version B, the update server on loopback serves B and the
# updater, signed with the key the build trusts. A started A shows the update dialog, downloads,
# hands over; the updater replaces the program and starts B, which shows its window. Then the same
# with a step broken each time, and each must leave a working counter and run nothing that was not
# checked:
#   - the client refuses: a bad signature, a server that drops the program mid-file, a program
#     signed for another version than the database names, one whose own version disagrees;
#   - the updater refuses: a program file another program holds open, a write the disk refuses,
#     and, put there as an attacker would, a file signed for another version than the one the
#     client checked, one whose own version disagrees, zrup.ini naming a file elsewhere, going up
#     with "..", or a link; a file swapped again and again while the updater checks it;
#   - the new program does not come up (it cannot load a library, it crashes at once, it exits at
#     once) and the working client served under the wrong number: watched for two minutes, side by
#     side, each in a counter of its own, for the downloads a loop would make.
# A stays complete (or is put back whole), the clerk gets a message, and nothing of the update is
# left beside the program. Last, A still starts.
#
#   update-end-to-end.sh linux CLIENT NEXT NEXT_NUMBER UPDATER UPDATER_VERSION SERVER REFDB REFDB_DIR KEY_DIR SHOTS STAND_INS
#   update-end-to-end.sh wine  SETUP  NEXT NEXT_NUMBER UPDATER UPDATER_VERSION SERVER REFDB REFDB_DIR KEY_DIR SHOTS STAND_INS WINE_RUN HOLD_FILE
#
# linux: CLIENT is copied into a folder of its own as A. wine: SETUP installs A in a throwaway Wine
# prefix (per user, as at a counter); SERVER and HOLD_FILE are Windows programs run with WINE_RUN.
# NEXT is the program B (reporting NEXT_NUMBER); KEY_DIR holds the minisign key pair that signs what
# is served (minisign.key, minisign.pub), which the client and the updater are told to trust.
# STAND_INS holds the new programs that do not come up (library/, crash/, exit/) and the one an
# attacker swaps in (marker/, which leaves "RAN" beside itself when it runs), each KELD or KELD.exe.
set -euo pipefail
. "$(dirname "$0")/../windows/wine-profile.sh"
usage() {
    echo "usage: $0 linux CLIENT NEXT NEXT_NUMBER UPDATER UPDATER_VERSION SERVER REFDB REFDB_DIR KEY_DIR SHOTS STAND_INS" >&2
    echo "       $0 wine SETUP NEXT NEXT_NUMBER UPDATER UPDATER_VERSION SERVER REFDB REFDB_DIR KEY_DIR SHOTS STAND_INS WINE_RUN HOLD_FILE" >&2
    exit 2
}
mode=${1:-}
case $mode in
    linux) [ $# -eq 12 ] || usage ;;
    wine) [ $# -eq 14 ] || usage ;;
    *) usage ;;
esac
a_source=$(realpath "$2") next=$(realpath "$3") next_number=$4 updater=$(realpath "$5") updater_version=$6
server=$(realpath "$7") refdb=$8 refdb_dir=$9 key=${10}/minisign.key public_key=$(sed -n 2p "${10}/minisign.pub") shots=${11}
stand_ins=$(realpath "${12}") wine_run=${13:-} hold_file=${14:-}
for tool in Xvfb xdotool minisign python3 import iconv $([ "$mode" = wine ] || echo dbus-daemon); do
    command -v $tool >/dev/null || { echo "$0: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d /tmp/keld-update-e2e.XXXXXX)
xvfb= server_pid= dropper_pid= holder_pid= bus_pid= swapper_pid=
cleanup() {
    local pid
    [ -z "$holder_pid" ] || kill "$holder_pid" 2>/dev/null || true
    [ -z "$swapper_pid" ] || kill "$swapper_pid" 2>/dev/null || true
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    [ -z "$dropper_pid" ] || kill "$dropper_pid" 2>/dev/null || true
    if [ "$mode" = wine ]; then
        wineserver -k 2>/dev/null || true
    fi
    # whatever runs from the test's folder (the clients of every counter on Linux)
    for pid in $(pgrep -f . || true); do
        case $(readlink "/proc/$pid/exe" 2>/dev/null) in "$work"/*) kill -9 "$pid" 2>/dev/null || true ;; esac
    done
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
    "$refdb" reset "$refdb_dir" >/dev/null 2>&1 || true # the version back to this build's
    rm -rf "$work"
}
trap cleanup EXIT
# Starts a program in the background without this script's cleanup, which a subshell would
# otherwise run when it is ended.
background() { (trap - EXIT; exec "$@") & }
mkdir -p "$shots" "$work/home" "$work/tmp"
rm -f "$shots"/update-*.png
# KELD_E2E_ONLY: the parts to run (a regular expression over: normal refusals attacker swap loops
# again); all of them by default.
only=${KELD_E2E_ONLY:-.}
part() { [[ $1 =~ $only ]]; }

failures=0
client_log=$work/client.log
# What a failure leaves to look at: a screenshot (named $1), the windows shown and the client's
# last $2 lines.
show_screen() {
    if [ -n "${DISPLAY:-}" ]; then
        import -window root "$shots/$1" 2>/dev/null || true
        echo "  windows shown: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')" >&2
    fi
    [ ! -s "$client_log" ] || { echo "  the client's last words:"; tail -n "$2" "$client_log"; } >&2
}
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
    show_screen "update-failure-${case_name:-}$failures.png" 5
}
fatal() {
    echo "FAIL: $*" >&2
    show_screen "update-fatal${case_name:+-$case_name}.png" 10
    [ ! -s "$work/server.log" ] || { echo "  the update server's last words:"; tail -n 10 "$work/server.log"; } >&2
    echo "  files under the test's home: $(cd "$HOME" 2>/dev/null && find . -type f | tr '\n' ' ')" >&2
    echo "  processes: $(ps -eo pid,ppid,stat,comm | awk '$4 ~ /^(KELD|Zrrn)/' | tr '\n' '|')" >&2
    exit 1
}
shot() { import -window root "$shots/update-$1.png" 2>/dev/null || true; }
# Starts an X display of its own (-noreset: an X server resets when its last client leaves, and
# refuses whoever connects meanwhile; here the client hands over to the updater and the updater to
# the new client at exactly that moment). Sets DISPLAY and xvfb.
start_display() { own_display "$1" || fatal "Xvfb did not start: $(cat "$1/xvfb.log")"; }

# --- the display ---------------------------------------------------------------------------------
start_display "$work"
export HOME=$work/home TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
    XDG_DATA_HOME=$work/home/.local/share
export LC_ALL=C.UTF-8 # xdotool matches the Korean titles only in a UTF-8 locale
unset QT_QPA_PLATFORM
# A session bus, as a desktop has: without one, Qt's accessibility bridge on X can wait for ever on
# D-Bus's autolaunch before the client shows anything.
if [ "$mode" = linux ]; then
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid" ||
        fatal "no session bus (dbus-daemon)"
    bus_pid=$(head -n1 "$work/bus.pid")
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
fi
# The reference database's ODBC driver and data sources (also for the Windows client under Wine,
# whose ODBC calls reach the host's driver manager).
export ODBCSYSINI=$refdb_dir ODBCINI=$refdb_dir/odbc.ini

# --- version A where a counter has it -----------------------------------------------------------
if [ "$mode" = wine ]; then
    export WINEPREFIX=$work/prefix KELD_WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    mkdir -p "$WINEPREFIX"
    wineserver -p
    timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || fatal "wineboot: $(tail -n 5 "$work/wineboot.log")"
    touch "$WINEPREFIX/.keld-ready" # for WINE_RUN: the prefix is made
    # A program that crashes ends at once, as on Windows under the error mode the updater starts the
    # new program with (Wine does not heed it and opens its crash dialog, which holds the program).
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
        fatal "the crash dialog stays on"
    # The prefix stands in for a Korean Windows, whose message boxes have a face with Hangul: the
    # updater's box is Windows' own.
    if [ -f /usr/share/fonts/truetype/nanum/NanumGothic.ttf ]; then
        cp /usr/share/fonts/truetype/nanum/NanumGothic.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
            /t REG_MULTI_SZ /d 'NanumGothic.ttf,NanumGothic' /f >/dev/null 2>&1 || true
    fi
    timeout 300 wine "$a_source" /S >"$work/install.log" 2>&1 || fatal "the setup failed: $(cat "$work/install.log")"
    local_appdata=$(wine_user_folder LOCALAPPDATA)
    [ -n "$local_appdata" ] || fatal "no LOCALAPPDATA in the prefix"
    app_win="$local_appdata\\Programs\\KELD"
    app=$(winepath -u "$app_win" 2>/dev/null)
    app=${app%/}
    program=$app/KELD.exe
    # A value of the client's (KELD) or the updater's (Zrrn) settings: store group name [value];
    # without a value it is removed.
    store_set() {
        local key="HKCU\\Software\\CKELDApp\\$1\\$2"
        if [ $# -ge 4 ]; then
            wine reg add "$key" /v "$3" /t REG_SZ /d "$4" /f >/dev/null 2>&1 || fatal "reg add $3"
        else
            wine reg delete "$key" /v "$3" /f >/dev/null 2>&1 || true
        fi
    }
    store_get() {
        wine reg query "HKCU\\Software\\CKELDApp\\$1\\$2" /v "$3" 2>/dev/null | tr -d '\r' |
            awk -v n="$3" '$1 == n { print $NF }'
    }
    # The counters of the two-minute watch get copies of this prefix with A installed; the server
    # ends first, so that its registry is on disk.
    if part loops; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        cp -a "$WINEPREFIX" "$work/prefix-installed"
        wineserver -p
    fi
else
    # A in a folder of its own (DIR/app), with its single-instance lock in DIR/tmp.
    place_a() {
        app=$1/app
        mkdir -p "$app"
        cp "$2" "$app/KELD"
        program=$app/KELD
        export KELD_INSTANCE_DIR=$1/tmp
    }
    place_a "$work" "$a_source"
    store_set() {
        python3 - "$XDG_CONFIG_HOME/CKELDApp/$1.conf" "${@:2}" <<'PYSET'
import configparser, os, sys
path, group, name, value = (sys.argv[1:] + [None])[:4]
c = configparser.RawConfigParser()
c.optionxform = str
c.read(path)
if not c.has_section(group):
    c.add_section(group)
if value is None:
    c.remove_option(group, name)
else:
    c.set(group, name, '"' + value.replace('\\', '\\\\').replace('"', '\\"') + '"')
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path, 'w') as f:
    c.write(f, space_around_delimiters=False)
PYSET
    }
    store_get() {
        python3 - "$XDG_CONFIG_HOME/CKELDApp/$1.conf" "${@:2}" <<'PYGET'
import configparser, sys
path, group, name = sys.argv[1:]
c = configparser.RawConfigParser()
c.optionxform = str
c.read(path)
print(c.get(group, name, fallback='').strip('"'))
PYGET
    }
fi
set_setting() { store_set KELD SETTING "$@"; }
unset_setting() { store_set KELD SETTING "$1"; }
[ -f "$program" ] || fatal "no program at $program after installing"
cp "$program" "$work/A"
installed=$(cd "$app" && find . -type f -printf '%P\n' | LC_ALL=C sort)

# The processes of the client (A or B) and of the updater.
clients() {
    local pid exe
    for pid in $(pgrep -f 'KELD' || true); do
        if [ "$mode" = wine ]; then
            # a Windows program of this prefix whose program (the first word) is KELD.exe
            grep -qzxF "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null &&
                head -z -n1 "/proc/$pid/cmdline" 2>/dev/null | tr -d '\0' | grep -qiE '(^|[\\/])KELD\.exe$' &&
                echo "$pid"
        else
            exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
            [ "${exe% (deleted)}" = "$program" ] && echo "$pid"
        fi
    done
    return 0
}
updaters() {
    local pid
    for pid in $(pgrep -f 'Zrrn' || true); do
        grep -qzF "HOME=$HOME" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
    done
    return 0
}
wait_gone() { # seconds, command... (clients, updaters, find_window TITLE): true once it prints nothing
    local end=$((SECONDS + $1))
    shift
    while [ -n "$("$@")" ]; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true; }
wait_window() { # title pattern, seconds; prints the window
    local end=$((SECONDS + $2)) w
    while [ $SECONDS -lt $end ]; do
        w=$(find_window "$1")
        [ -z "$w" ] || { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}
press_return() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --window "$1" Return 2>/dev/null || true
    xdotool key Return 2>/dev/null || true
}
start_client() {
    [ -z "$(clients)" ] || fatal "a client of an earlier case still runs"
    if [ "$mode" = wine ]; then
        (trap - EXIT; cd "$app" && background wine "$program" >>"$client_log" 2>&1)
    else
        (trap - EXIT; cd "$app" && background "$program" >>"$client_log" 2>&1)
    fi
}
close_client() {
    if [ "$mode" = wine ]; then
        wine taskkill /im KELD.exe >/dev/null 2>&1 || true
        wait_gone 30 clients || wine taskkill /f /im KELD.exe >/dev/null 2>&1 || true
    else
        for pid in $(clients); do kill "$pid" 2>/dev/null || true; done
    fi
    wait_gone 30 clients || fail "the client did not end when closed"
}
zrup_log() { # the updater's log, wherever the cache folder is (each file once)
    local places=("$HOME")
    [ "$mode" != wine ] || places+=("$WINEPREFIX")
    find "${places[@]}" -name zrup.log -exec cat {} + 2>/dev/null || true
}
product_version() { strings -a -el "$1" | grep -A1 -x ProductVersion | tail -n1; }

# Each case is an update of its own: what the PC remembers of the last one (its downloads of the
# version, a version that failed, what the clerk was told) is forgotten.
forget_updates() {
    local setting
    for setting in UPDATE_ATTEMPTS UPDATE_FAILED_VERSION UPDATE_TOLD; do unset_setting $setting; done
}

# The program B under another name: the new file beside the program (the program's name without
# its last character), its name in the form the client writes it, and the program's.
target=${program%?}
native() { if [ "$mode" = wine ]; then winepath -w "$1" 2>/dev/null; else echo "$1"; fi; }
# What every case ends with: the program is A, byte for byte, and its folder holds what was
# installed, nothing more.
expect_a_intact() {
    cmp -s "$program" "$work/A" || fail "$1: the program is no longer version A"
    local now
    # (the folder that takes the backup's name in the refused-write case is the test's own, as are
    # the files an attacker planted, named in $planted)
    now=$(cd "$app" && find . -type f ! -path "./$(basename "$program").old/*" -printf '%P\n' |
        grep -vxF -e "${planted:-/}" | LC_ALL=C sort)
    [ "$now" = "$installed" ] || fail "$1: the program's folder changed:
$(diff <(echo "$installed") <(echo "$now") || true)"
}
# A case where the client itself stops the update: it shows its boxes (each answered with OK) and
# ends; the updater never runs. With "keep", what the PC remembers stays for the next start.
expect_client_refuses() {
    local name=$1 boxes=0 dialog=0 end w log_before
    log_before=$(zrup_log | wc -l)
    end=$((SECONDS + 60))
    while [ -z "$(clients)" ]; do
        [ $SECONDS -lt $end ] || { fail "$name: A did not start"; return; }
        sleep 0.2
    done
    end=$((SECONDS + 180))
    while [ -n "$(clients)" ] && [ $SECONDS -lt $end ]; do
        w=$(find_window '^KELD$')
        if [ -n "$w" ]; then
            # the update dialog stays open under the boxes of its run
            [ -z "$(find_window '업그레이드')" ] || dialog=1
            boxes=$((boxes + 1))
            [ $boxes -gt 1 ] || shot "$name-message"
            press_return "$w"
            sleep 1
        fi
        sleep 0.2
    done
    [ -z "$(clients)" ] || { fail "$name: the client did not end within 180 s"; close_client; }
    [ $boxes -gt 0 ] || fail "$name: the client ended without a message"
    [ $boxes -eq 0 ] || [ $dialog = 1 ] || fail "$name: its message came without the update dialog"
    [ "$(zrup_log | wc -l)" = "$log_before" ] || fail "$name: the updater ran: $(zrup_log | tail -n 3)"
    expect_a_intact "$name"
    [ "${2:-}" = keep ] || forget_updates
    echo "$name: A intact, $boxes message(s)"
}
# A case where the updater stops: the client hands over and ends, the updater tells the clerk.
expect_updater_refuses() {
    local name=$1 w
    w=$(wait_window '^KELD 업데이트$' 120) || { fail "$name: no message from the updater within 120 s: $(zrup_log | tail -n 3)"; return; }
    shot "$name-message"
    zrup_log | tail -n 1 | grep -q 'message: ' || fail "$name: the updater's log has no message: $(zrup_log | tail -n 2)"
    press_return "$w"
    wait_gone 30 updaters || fail "$name: the updater did not end after its message"
    [ -z "$(clients)" ] || { fail "$name: a client runs after a failed update"; close_client; }
    expect_a_intact "$name"
    forget_updates
    echo "$name: A intact, the updater said: $(zrup_log | sed -n 's/.*message: //p' | tail -n 1)"
}

# --- the database and the servers ---------------------------------------------------------------
"$refdb" reset "$refdb_dir" >/dev/null
psql_run() { "$refdb" psql "$refdb_dir" -qAt -c "$1" >/dev/null; }
name_version() { psql_run "update versions set version = $1, updater_version = '$updater_version' where product = 'KELD'"; }
name_version "$next_number"

sign() { minisign -S -s "$key" -t "$2" -x "$1.minisig" -m "$1" </dev/null >/dev/null || fatal "minisign $1"; }
# serve DIR PROGRAM [NUMBER [SIGNED_AS]]: a folder to serve, with the updater and PROGRAM as NUMBER
# (B's number by default), signed as SIGNED_AS (the same).
serve() {
    local number=${3:-$next_number}
    mkdir -p "$1/updater" "$1/program"
    cp "$updater" "$1/updater/Zrrn.exe"
    sign "$1/updater/Zrrn.exe" "kind:2200 version:0"
    cp "$2" "$1/program/$number"
    sign "$1/program/$number" "kind:2223 version:${4:-$number}"
}
# start_server DIR LOG: the update server for DIR on a port of its own; sets server_pid and port.
start_server() {
    local root=$1
    [ "$mode" != wine ] || root=$(winepath -w "$1" 2>/dev/null)
    if [ "$mode" = wine ]; then
        background "$wine_run" "$server" --root "$root" --listen 127.0.0.1 --port 0 >"$2" 2>&1
    else
        background "$server" --root "$root" --listen 127.0.0.1 --port 0 >"$2" 2>&1
    fi
    server_pid=$!
    disown # no "Terminated" line when the cleanup ends it
    port=
    for _ in $(seq 300); do
        port=$(sed -n 's/.*127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$2" 2>/dev/null | head -n1 || true)
        [ -z "$port" ] || return 0
        sleep 0.1
    done
    fatal "the update server did not start: $(cat "$2")"
}
downloads() { grep -c "kind=2223 version=${2:-$next_number} " "$1" || true; } # of the program, in a server's log
served=$work/served
serve "$served" "$next"
start_server "$served" "$work/server.log"

# A server that drops every program download half-way (the updater and signatures it serves whole).
cat >"$work/dropper.py" <<'PYDROP'
import os, socket, struct, sys
root = sys.argv[1]
names = {2200: 'updater/Zrrn.exe', 2201: 'updater/Zrrn.exe.minisig'}
srv = socket.socket()
srv.bind(('127.0.0.1', 0))
srv.listen(8)
print(srv.getsockname()[1], flush=True)
while True:
    conn, _ = srv.accept()
    with conn:
        request = b''
        while len(request) < 8:
            got = conn.recv(8 - len(request))
            if not got:
                break
            request += got
        if len(request) < 8:
            continue
        kind, version = struct.unpack('<HH', request[4:])
        name = names.get(kind) or {2223: 'program/%d', 2224: 'program/%d.minisig'}.get(kind, '-') % version
        path = os.path.join(root, name)
        data = open(path, 'rb').read() if os.path.isfile(path) else b''
        conn.sendall(struct.pack('<HHI', 0xFAFE, 0x0835, len(data)))
        conn.sendall(data[:len(data) // 2] if kind == 2223 else data)
PYDROP
background python3 "$work/dropper.py" "$served" >"$work/dropper.port" 2>"$work/dropper.log"
dropper_pid=$!
disown
for _ in $(seq 100); do [ -s "$work/dropper.port" ] && break; sleep 0.1; done
[ -s "$work/dropper.port" ] || fatal "the dropping server did not start: $(cat "$work/dropper.log")"

# the settings a counter of these tests has, with the update server on port $1
counter_settings() {
    set_setting DB_CONNECTION "$(cat "$refdb_dir/connection.txt")"
    set_setting SyncClock false # the machine's clock is not the test's to set
    set_setting UPDATE_SERVER 127.0.0.1
    set_setting UPDATE_PORT "$1"
    set_setting UPDATE_PUBLIC_KEY "$public_key"
}
counter_settings "$port"

# --- a normal update ----------------------------------------------------------------------------
# (the other parts need the updater it leaves in the cache folder)
started=$SECONDS
start_client
wait_window '업그레이드' 120 >/dev/null || fatal "A showed no update dialog within 120 s: $(tail -n 5 "$client_log")"
shot normal-dialog
window=$(wait_window '^CKELDApp$' 180) ||
    fatal "no window of B within 180 s; the updater's log: $(zrup_log | tail -n 5)"
echo "normal: B's window $((SECONDS - started)) s after A started"
sleep 2
shot normal-b
cmp -s "$program" "$next" || fail "normal: the program is not B after the update"
if [ "$mode" = wine ]; then
    got=$(product_version "$program") want=$(product_version "$next")
    [ -n "$want" ] && [ "$got" = "$want" ] || fail "normal: the program's version resource says '$got', B's '$want'"
    echo "normal: KELD.exe carries $got"
fi
now=$(cd "$app" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$now" = "$installed" ] || fail "normal: files beside the program:
$(diff <(echo "$installed") <(echo "$now") || true)"
zrup_log | grep -q 'version .* came up' || fail "normal: the updater's log says nothing of B coming up"
close_client
cp "$work/A" "$program"
forget_updates
cache=$(dirname "$(find "$HOME" ${WINEPREFIX:+"$WINEPREFIX"} -name zrup.ini -print -quit 2>/dev/null)")
[ -f "$cache/Zrrn.exe" ] || fatal "no updater kept in the cache folder"

if part refusals; then
    # --- a bad signature: the program on the server was changed after it was signed -------------
    cp "$served/program/$next_number" "$work/B.good"
    printf 'x' >>"$served/program/$next_number"
    start_client
    expect_client_refuses bad-signature
    cp "$work/B.good" "$served/program/$next_number"

    # --- the server drops the connection in the middle of the program ---------------------------
    set_setting UPDATE_PORT "$(cat "$work/dropper.port")"
    start_client
    expect_client_refuses dropped
    set_setting UPDATE_PORT "$port"

    # --- B signed for another version than the database names ------------------------------------
    sign "$served/program/$next_number" "kind:2223 version:$((next_number - 2))"
    start_client
    expect_client_refuses signed-for-another-version
    sign "$served/program/$next_number" "kind:2223 version:$next_number"

    # --- the database names the version after B, and B is served signed as it: B says it is B -----
    serve "$work/served-after" "$next" $((next_number + 1))
    cp -a "$work/served-after/program/." "$served/program/"
    name_version $((next_number + 1))
    start_client
    expect_client_refuses own-version-disagrees
    name_version "$next_number"

    # --- another program holds the program file open (Windows keeps an open file from being
    # replaced) -------------------------------------------------------------------------------------
    if [ "$mode" = wine ]; then
        background "$wine_run" "$hold_file" "$app_win\\KELD.exe" 300 >"$work/hold.out" 2>&1
        holder_pid=$!
        disown
        for _ in $(seq 100); do grep -q held "$work/hold.out" && break; sleep 0.2; done
        grep -q held "$work/hold.out" || fatal "the holding program did not hold the file: $(cat "$work/hold.out")"
        start_client
        expect_updater_refuses held-open
        kill "$holder_pid" 2>/dev/null || true
        wine taskkill /f /im hold_file.exe >/dev/null 2>&1 || true
        holder_pid=
    else
        echo "held-open: not on Linux, where a file that is open can still be replaced"
    fi

    # --- a write the disk refuses: the backup's name is taken by a folder -------------------------
    mkdir -p "$program.old"
    echo taken >"$program.old/taken"
    start_client
    expect_updater_refuses refused-write
    rm -rf "$program.old"
fi

# --- what an attacker who can write the cache folder and the settings puts there -----------------
# The kept updater is started as the client starts it, after the client has ended, with a hand-off
# (program, version) and zrup.ini naming NEWFILE.
hand_over() { # version newfile (as zrup.ini names it)
    store_set Zrrn HANDOFF PROGRAM "$(native "$program")"
    store_set Zrrn HANDOFF VERSION "$1"
    printf '%s' "$2" | iconv -f UTF-8 -t UTF-16LE >"$cache/zrup.ini"
    if [ "$mode" = wine ]; then
        (trap - EXIT; cd "$cache" && WINEPATH="$app_win" background wine "$cache/Zrrn.exe" >>"$work/updater.out" 2>&1)
    else
        (trap - EXIT; cd "$cache" && background "$cache/Zrrn.exe" >>"$work/updater.out" 2>&1)
    fi
}
# A signed B and a program beside it outside the program's folder, where zrup.ini may point.
outside=$(dirname "$app")/outside
listing() { (cd "$1" && find . -printf '%P %y %s %T@\n' | LC_ALL=C sort); }
if part attacker; then
    cp "$next" "$target"
    sign "$target" "kind:2223 version:$((next_number - 2))"
    hand_over "$next_number" "$(native "$target")"
    expect_updater_refuses signed-for-another-version-than-checked

    cp "$next" "$target"
    sign "$target" "kind:2223 version:$((next_number + 1))"
    hand_over $((next_number + 1)) "$(native "$target")"
    expect_updater_refuses own-version-disagrees-with-its-signature

    mkdir -p "$outside"
    cp "$work/A" "$outside/$(basename "$program")"
    cp "$next" "$outside/$(basename "$target")"
    sign "$outside/$(basename "$target")" "kind:2223 version:$next_number"
    before=$(listing "$outside")
    # (Wine shows a Linux symbolic link to a Windows program as the file it points to; Windows'
    # own links are reparse points, refused as the Linux link is. A hard link is one on both.)
    links=hard-link
    [ "$mode" = wine ] || links="link hard-link"
    for how in elsewhere dotdot $links; do
        case $how in
            elsewhere) zrup=$(native "$outside/$(basename "$target")") ;;
            dotdot) zrup="$(native "$app")$([ "$mode" = wine ] && echo '\..\outside\' || echo /../outside/)$(basename "$target")" ;;
            link | hard-link)
                ln $([ $how = hard-link ] || echo -s) "$outside/$(basename "$target")" "$target"
                ln $([ $how = hard-link ] || echo -s) "$outside/$(basename "$target").minisig" "$target.minisig"
                zrup=$(native "$target")
                ;;
        esac
        planted=$([ $how != hard-link ] || printf '%s\n%s' "$(basename "$target")" "$(basename "$target").minisig")
        hand_over "$next_number" "$zrup"
        expect_updater_refuses "zrup.ini-$how"
        planted=
        [ "$(listing "$outside")" = "$before" ] || fail "zrup.ini-$how: the folder outside changed:
$(diff <(echo "$before") <(listing "$outside") || true)"
        [ ! -f "$outside/RAN" ] || fail "zrup.ini-$how: a program outside ran"
        rm -f "$target" "$target.minisig"
    done
    rm -rf "$outside"
fi

# --- a file swapped while the updater checks it ------------------------------------------------
# The moment the updater opens B (its check begins), an attacker's program (it leaves RAN beside
# itself when it runs) takes B's name. Only the checked bytes may become the program and run.
if part swap; then
    evil=$(ls "$stand_ins"/marker/KELD*)
    cp "$evil" "$work/evil"
    rm -f "$work/swapped"
    cat >"$work/swapper.py" <<'PYSWAP'
import ctypes, os, shutil, sys, time
evil, target, spare, said = sys.argv[1:]
libc = ctypes.CDLL(None, use_errno=True)
IN_OPEN = 0x20
while not os.path.exists(target):  # the client puts B there
    time.sleep(0.001)
fd = libc.inotify_init1(0)
if fd < 0 or libc.inotify_add_watch(fd, target.encode(), IN_OPEN) < 0:
    sys.exit('inotify: %s' % os.strerror(ctypes.get_errno()))
os.read(fd, 4096)  # the file was opened
shutil.copyfile(evil, spare)
os.replace(spare, target)
open(said, 'w').write('swapped\n')
PYSWAP
    background python3 "$work/swapper.py" "$work/evil" "$target" "$app/.swap" "$work/swapped" \
        2>"$work/swapper.log"
    swapper_pid=$!
    disown
    start_client
    outcome=
    end=$((SECONDS + 180))
    while [ -z "$outcome" ] && [ $SECONDS -lt $end ]; do
        if w=$(find_window '^KELD 업데이트$') && [ -n "$w" ]; then
            outcome="refused: $(zrup_log | sed -n 's/.*message: //p' | tail -n 1)"
            shot swap-message
            press_return "$w"
        elif [ -n "$(find_window '^CKELDApp$')" ] && [ -z "$(updaters)" ]; then
            outcome="B installed"
            shot swap-b
        elif [ -f "$app/RAN" ] && [ -z "$(updaters)" ]; then
            outcome="the swapped-in program ran"
        fi
        sleep 0.2
    done
    wait_gone 30 updaters || fail "swap: the updater did not end"
    kill "$swapper_pid" 2>/dev/null || true
    swapper_pid=
    [ -s "$work/swapped" ] || fail "swap: nothing was swapped: $(cat "$work/swapper.log")"
    [ -n "$outcome" ] || fail "swap: neither B nor the updater's message within 180 s"
    [ ! -f "$app/RAN" ] || fail "swap: the swapped-in program ran"
    if [ "$outcome" = "B installed" ]; then
        cmp -s "$program" "$next" || fail "swap: the program is not B"
        close_client
        cp "$work/A" "$program"
    else
        [ -z "$(clients)" ] || fail "swap: a client runs after the refusal"
    fi
    rm -f "$app/.swap" "$target" "$target.minisig" "$app/RAN"
    expect_a_intact swap
    forget_updates
    echo "swap: $outcome"
fi

# --- two minutes of counters whose update does not come up ---------------------------------------
# Each in a counter of its own (its own home, display, program folder or Wine prefix, and update
# server), side by side: a new program that cannot load a library, one that crashes at once, one
# that exits at once, and the working client A served as B's number. Nobody is at the counter.
# Each must end with A running its window and the clerk told, and one download of B in the two
# minutes; A served as B is refused by the client, and a clerk who starts it again gets one more
# download at once and then A's own window.
watch_seconds=120
watch() { # name program-to-serve
    local name=$1 dir=$work/watch-$1 w started count
    case_name=$name-
    failures=0
    mkdir -p "$dir/home" "$dir/tmp"
    export HOME=$dir/home TMPDIR=$dir/tmp XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache \
        XDG_DATA_HOME=$dir/home/.local/share
    client_log=$dir/client.log
    start_display "$dir"
    if [ "$mode" = wine ]; then
        cp -a "$work/prefix-installed" "$dir/prefix"
        export WINEPREFIX=$dir/prefix KELD_WINEPREFIX=$dir/prefix
        wineserver -p
        app=$(winepath -u "$app_win" 2>/dev/null)
        app=${app%/}
        program=$app/KELD.exe
    else
        place_a "$dir" "$work/A"
    fi
    trap 'kill $xvfb $server_pid 2>/dev/null; [ "$mode" != wine ] || wineserver -k 2>/dev/null' EXIT
    serve "$dir/served" "$2"
    start_server "$dir/served" "$dir/server.log"
    counter_settings "$port"

    started=$SECONDS
    start_client
    if [ "$name" = wrong-number ]; then
        w=$(wait_window '^KELD$' 120) || fail "$name: no message from the client"
        shot "$name-message"
    else
        # A is back, and tells the clerk over its window.
        w=$(wait_window '^KELD$' 120) || fail "$name: no word from A put back: $(zrup_log | tail -n 3)"
        [ -n "$(find_window '^CKELDApp$')" ] || fail "$name: A's window is not there"
        shot "$name-message"
        zrup_log | grep -q 'remembered as failed' || fail "$name: the updater did not put A back: $(zrup_log | tail -n 3)"
        [ "$(store_get KELD SETTING UPDATE_FAILED_VERSION)" = "$next_number" ] ||
            fail "$name: the failed version is not remembered"
        wait_gone 30 updaters || fail "$name: the updater did not end"
    fi
    sleep $((started + watch_seconds - SECONDS > 0 ? started + watch_seconds - SECONDS : 0))
    count=$(downloads "$dir/server.log")
    [ "$count" = 1 ] || fail "$name: $count downloads of B in $watch_seconds s"
    if [ "$name" = wrong-number ]; then
        [ -z "$(updaters)" ] || fail "$name: the updater runs"
        [ -n "$(clients)" ] || fail "$name: the client ended with nobody at the counter"
        [ -n "$(find_window '업그레이드')" ] || fail "$name: the update dialog is gone"
        expect_client_refuses "$name" keep # the clerk answers
        start_client
        expect_client_refuses "$name-again" keep
        start_client
        w=$(wait_window '^KELD$' 120) || fail "$name: no word from A at the third start"
        shot "$name-third-start"
        [ -n "$(find_window '^CKELDApp$')" ] || fail "$name: A's window is not there at the third start"
        press_return "$w"
        count=$(downloads "$dir/server.log")
        [ "$count" = 2 ] || fail "$name: $count downloads of B after three starts"
    else
        [ "$(clients | wc -w)" = 1 ] || fail "$name: not one client runs: $(clients)"
        [ -z "$(find_window '^KELD 업데이트$')" ] || fail "$name: the clerk is told twice"
        press_return "$w"
        wait_gone 20 find_window '^KELD$' || fail "$name: A's word stays, or came again"
        expect_a_intact "$name"
    fi
    close_client
    echo "$name: $(downloads "$dir/server.log") download(s) of B in $((SECONDS - started)) s; failures: $failures"
    exit $failures
}
if part loops; then
    watched=()
    for kind in library crash exit; do
        (watch "$kind" "$(ls "$stand_ins/$kind"/KELD*)") &
        watched+=($!)
    done
    (watch wrong-number "$work/A") &
    watched+=($!)
    for pid in "${watched[@]}"; do
        wait "$pid" || failures=$((failures + $?))
    done
fi

# --- A still starts and shows its window when the database names it -----------------------------
"$refdb" reset "$refdb_dir" >/dev/null
start_client
wait_window '^CKELDApp$' 120 >/dev/null || fail "A did not show its window after the broken updates"
sleep 1
shot a-again
close_client

[ $failures -eq 0 ] || { echo "$failures failure(s); screenshots in $shots" >&2; exit 1; }
echo "PASS: updated A to B; A stayed complete, or was put back and ran, after each broken update ($mode)"
