#!/usr/bin/env bash
# What an operator rolling KELD out to the shops meets, under Wine as a Korean Windows whose user is
# named in Hangul (홍길동), in a throwaway prefix on a display of its own:
#
#   setup-settings.sh first-start SETUP_EXE ICON_SIZES_EXE SHOTS
#     A silent install that names no database: KELD.exe and Zrrn.exe carry the program's icon, and
#     the first start from the Start menu shows one box in the program's name (no "진단 정보", no
#     second box) with the driver manager's words behind its detail button; the program then ends.
#   setup-settings.sh settings SETUP_EXE REFDB_SCRIPT REFDB_DIR SHOTS
#     A setting the setup refuses installs nothing (status 3). A silent install with the shop's
#     settings on its command line gives a client that signs in with no further step (the password
#     remembered). A settings file carries the database login instead, and its server replaces the
#     connection string left from before; no file of the prefix holds the password but the
#     registry. The page of a setup run by hand shows the stored servers and takes a new update
#     server. The silent uninstall removes the remembered password and keeps the settings; the
#     uninstall run by hand asks, and removes the settings when asked, as /REMOVESETTINGS does.
#
# Screenshots go to SHOTS (setup-*.png). The tests' reference database is the one of REFDB_DIR,
# reached through the host's ODBC (ODBCSYSINI, ODBCINI).
set -euo pipefail
. "$(dirname "$0")/wine-profile.sh"
usage() {
    echo "usage: $0 first-start SETUP_EXE ICON_SIZES_EXE SHOTS" >&2
    echo "       $0 settings SETUP_EXE REFDB_SCRIPT REFDB_DIR SHOTS" >&2
    exit 2
}
part=${1:-}
case $part in
    first-start) [ $# -eq 4 ] || usage ;;
    settings) [ $# -eq 5 ] || usage ;;
    *) usage ;;
esac
setup=$(realpath "$2")
if [ "$part" = first-start ]; then
    icon_sizes=$(realpath "$3") shots=$4
else
    refdb=$3 refdb_dir=$4 shots=$5
fi
for tool in wine wineboot wineserver Xvfb xdotool import localedef python3; do
    command -v $tool >/dev/null || { echo "$0: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d /tmp/keld-setup-settings.XXXXXX)
xvfb=
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    [ "$part" != settings ] || "$refdb" reset "$refdb_dir" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$shots"
rm -f "$shots"/setup-"$part"-*.png
failures=0
shot() { import -window root "$shots/setup-$part-$1.png" 2>/dev/null || true; }
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
    shot "failure-$failures"
    echo "  windows shown: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')" >&2
}
fatal() {
    fail "$@"
    exit 1
}

# --- the display and the prefix -------------------------------------------------------------------
# The machine's clock is not the client's to set (SyncClock off below).
wine_throwaway_prefix "$work"
export USER=홍길동 LOGNAME=홍길동
wine_korean_locale "$work/locale"
unset QT_QPA_PLATFORM
own_display "$work" || fatal "Xvfb did not start: $(cat "$work/xvfb.log")"
mkdir -p "$WINEPREFIX"
wineserver -p
timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || fatal "wineboot: $(tail -n 5 "$work/wineboot.log")"

local_appdata=$(wine_user_folder LOCALAPPDATA) appdata=$(wine_user_folder APPDATA)
[[ $local_appdata == *홍길동* ]] || fatal "the profile is not named 홍길동: LOCALAPPDATA is '$local_appdata'"
instdir=$(winepath -u "$local_appdata\\Programs\\KELD" 2>/dev/null)
instdir=${instdir%/}
shortcut="$(winepath -u "$appdata" 2>/dev/null)/Microsoft/Windows/Start Menu/Programs/KELD 가맹점 관리.lnk"
settings='HKCU\Software\CKELDApp\KELD\SETTING'

# The value of a setting, or nothing.
setting() { wine_reg_values "$settings" | awk -F'\t' -v n="$1" '$1 == n { print $2 }'; }
expect_setting() { # name, value ("" for none), what the case is
    local got
    got=$(setting "$1")
    [ "$got" = "$2" ] || fail "$3: $1 is '$got', expected '$2'"
}
silent_setup() { # arguments; prints the exit status
    local status=0
    timeout 300 wine "$setup" /S "$@" >>"$work/setup.log" 2>&1 || status=$?
    echo "$status"
}
programs() { wine_prefix_processes '\\Programs\\KELD\\KELD\.exe'; }
wait_until() { # seconds, command...: true once the command succeeds
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true; }
has_window() { [ -n "$(window_named "$1")" ]; }
no_programs() { [ -z "$(programs)" ]; }
no_windows_programs() { [ -z "$(wine_prefix_processes '^[A-BD-Z]:\\|^C:\\[^w]')" ]; }
# Keys to a window: it gets the input focus first (there is no window manager to give it).
keys_to() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool "$@"
}
start_from_shortcut() {
    wine start /unix "$shortcut" >>"$work/program.log" 2>&1 || fail "wine start of the shortcut"
}
close_program() {
    wine taskkill /im KELD.exe >/dev/null 2>&1 || true
    wait_until 30 no_programs || fail "the program did not end within 30 s of closing its window"
}
# ARGUMENTS...: runs the uninstaller; a failure says its status and what Wine printed.
run_uninstaller() {
    local status=0
    wine "$instdir/uninstall.exe" "$@" >"$work/uninstall.log" 2>&1 || status=$?
    [ $status -eq 0 ] || echo "  the uninstaller ($*) ended with status $status: $(tail -n 20 "$work/uninstall.log")" >&2
    return $status
}
# The uninstaller copies itself to the temporary folder, starts the copy and returns; the copy is
# done when no program of the prefix is left but Wine's own.
wait_uninstalled() { wait_until 120 no_windows_programs || fail "the uninstaller did not end within 120 s"; }

if [ "$part" = first-start ]; then
    # --- a silent install that names no database ------------------------------------------------
    [ "$(silent_setup)" = 0 ] || fatal "the silent setup failed: $(cat "$work/setup.log")"
    for program in KELD.exe Zrrn.exe; do
        got=$(wine "$icon_sizes" "$(winepath -w "$instdir/$program")" 2>&1 | tr -d '\r') ||
            fail "$program: $got"
        [[ $got == "icons "[1-9]*" sizes 16 32 48 256" ]] ||
            fail "$program: the shell reads '$got', expected its icon in 16, 32, 48 and 256 pixels"
        echo "$program: $got"
    done

    started=$SECONDS
    start_from_shortcut
    wait_until 60 has_window '^KELD$' || fatal "no box titled KELD within 60 s of the first start"
    echo "the first start's box after $((SECONDS - started)) s"
    box=$(window_named '^KELD$')
    sleep 1
    shot message
    has_window '진단 정보' && fail "the driver manager's box shows beside the clerk's"
    [ "$(xdotool search --onlyvisible --name '^KELD$' | wc -l)" = 1 ] || fail "more than one box titled KELD"
    # The detail button follows OK: the driver manager's words, for the operator.
    keys_to "$box" key Tab space
    sleep 1
    shot detail
    keys_to "$box" key Escape # the box's one answer, as OK
    no_box() { ! has_window '^KELD$'; }
    wait_until 10 no_box || fail "the box did not close"
    # The program ends without another box.
    end=$((SECONDS + 30))
    while [ -n "$(programs)" ] && [ $SECONDS -lt $end ]; do
        if has_window '.'; then
            fail "another window after the box: $(xdotool search --onlyvisible --name . getwindowname %@ | tr '\n' '|')"
            break
        fi
        sleep 0.2
    done
    no_programs || fail "the program did not end after its box"
    [ $failures -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
    echo "PASS: a first start without settings tells what is missing, in one box; the programs carry their icon"
    exit 0
fi

# --- settings ----------------------------------------------------------------------------------------
export ODBCSYSINI=$refdb_dir ODBCINI=$refdb_dir/odbc.ini
"$refdb" reset "$refdb_dir" >/dev/null || fatal "the reference database could not be reset"
connection=$(cat "$refdb_dir/connection.txt")
db_port=$(sed -n 's/.*;PORT=\([0-9]*\);.*/\1/p' <<<"$connection")
[ -n "$db_port" ] || fatal "no PORT in the reference database's connection string"
wine reg add "$settings" /v SyncClock /t REG_SZ /d false /f >/dev/null 2>&1 || fatal "reg add SyncClock"

# Refused settings install nothing.
status=$(silent_setup /DBSERVER=127.0.0.1 /DBPORT=70000)
[ "$status" = 3 ] || fail "a port of 70000: the setup ended with $status, expected 3"
status=$(silent_setup "/SETTINGS=C:\\no-such-file.ini")
[ "$status" = 3 ] || fail "a settings file that is not there: the setup ended with $status, expected 3"
[ ! -e "$instdir" ] || fail "a refused setup installed $instdir"
expect_setting DB_SERVER "" "a refused setup"

# Whether a session other than this check's has sent a statement naming the procedure since the
# database was last reset.
called() {
    "$refdb" psql "$refdb_dir" -qAt -c \
        "select count(*) from pg_stat_activity where pid <> pg_backend_pid() and query ilike '%$1%'"
}
called_yet() { [ "$(called "$1")" -gt 0 ]; }
# Where Wine's Credential Manager keeps the client's generic credential.
credential='HKCU\Software\Wine\Credential Manager\Generic: CKELDApp/KELD/USER_PW'
password_remembered() { wine reg query "$credential" >/dev/null 2>&1; }

# The command line: the whole connection string and the update server.
started=$SECONDS
status=$(silent_setup "/DBCONNECTION=$connection" /UPDATESERVER=127.0.0.1 /UPDATEPORT=58805)
[ "$status" = 0 ] || fatal "the silent setup with settings ended with $status: $(cat "$work/setup.log")"
echo "installed with the settings on the command line in $((SECONDS - started)) s"
expect_setting DB_CONNECTION "$connection" "the command line"
expect_setting UPDATE_SERVER 127.0.0.1 "the command line"
expect_setting UPDATE_PORT 58805 "the command line"
started=$SECONDS
start_from_shortcut
wait_until 60 has_window '^CKELDApp$' || fatal "no window titled CKELDApp within 60 s; the client said: $(tail -n 5 "$work/program.log")"
window=$(window_named '^CKELDApp$')
sleep 2
# ID, the password, both ticks, Ctrl+Enter: signed in when F1 lists today's orders.
keys_to "$window" type --delay 60 demoshop
keys_to "$window" key Tab
keys_to "$window" type --delay 60 demo1234
keys_to "$window" key Tab Tab space Tab space # past LOGIN: 아이디 저장, 비밀번호 저장
shot signin
keys_to "$window" key ctrl+Return
wait_until 60 called_yet xf_Login_Check_Partner || fail "no sign-in: the client never checked the password"
sleep 2
keys_to "$window" key F1
wait_until 60 called_yet xf_Partner_TodayOrderGet_PartnerWeb || fail "not signed in: F1 listed no orders"
echo "signed in and listed today's orders $((SECONDS - started)) s after the start"
sleep 1
shot signed-in
close_program
expect_setting CHECK_PW dword:00000001 "the sign-in"
password_remembered || fail "the sign-in left no password in the Credential Manager"

# A settings file: the database login, kept off the command line, and a server that takes the
# place of the connection string stored before. Installing again over the program keeps the
# remembered password. The file is ASCII, as GetPrivateProfileString reads it.
printf '%s\r\n' '[SETTING]' 'DB_DRIVER={KELD PostgreSQL}' 'DB_SERVER=127.0.0.1' "DB_PORT=$db_port" \
    'DB_PORT_STYLE=key' 'DB_UID=Narev' 'DB_PWD=ColdWinter??' 'DB_DATABASE=DriverNV' 'UPDATE_PORT=58806' \
    >"$WINEPREFIX/drive_c/keld-shop.ini"
status=$(silent_setup '/SETTINGS=C:\keld-shop.ini')
[ "$status" = 0 ] || fatal "the silent setup with a settings file ended with $status: $(cat "$work/setup.log")"
rm "$WINEPREFIX/drive_c/keld-shop.ini"
expect_setting DB_CONNECTION "" "a server from the settings file"
for pair in 'DB_DRIVER={KELD PostgreSQL}' DB_SERVER=127.0.0.1 "DB_PORT=$db_port" DB_PORT_STYLE=key DB_UID=Narev \
            'DB_PWD=ColdWinter??' DB_DATABASE=DriverNV UPDATE_SERVER=127.0.0.1 UPDATE_PORT=58806; do
    expect_setting "${pair%%=*}" "${pair#*=}" "the settings file"
done
password_remembered || fail "installing again over the program removed the remembered password"
# The setup keeps no log: the password is in the registry, where the client reads it, and nowhere else.
# (The programs hold the client's default, which is the same.)
left=$(grep -rlaF 'ColdWinter' "$WINEPREFIX" "$work/tmp" 2>/dev/null | grep -vE '(/(user|system|userdef)\.reg|\.exe|\.dll)$' || true)
[ -z "$left" ] || fail "the database password is left in: $left"
# The remembered sign-in: Ctrl+Enter alone signs in.
"$refdb" reset "$refdb_dir" >/dev/null || fatal "the reference database could not be reset"
start_from_shortcut
wait_until 60 has_window '^CKELDApp$' || fatal "no window titled CKELDApp with the settings file's settings"
window=$(window_named '^CKELDApp$')
sleep 2
keys_to "$window" key ctrl+Return
wait_until 60 called_yet xf_Login_Check_Partner || fail "the remembered sign-in did not sign in"
sleep 1
shot signed-in-again
close_program

# The page of a setup run by hand shows what is stored and takes a new update server.
(trap - EXIT; exec wine "$setup" >>"$work/setup.log" 2>&1) &
setup_pid=$!
wait_until 60 has_window '^KELD 가맹점 관리' || fatal "no setup window"
page=$(window_named '^KELD 가맹점 관리')
sleep 1
keys_to "$page" key Return # the folder: as it is
sleep 2
shot page
# The fields: the database server and its port, the update server and its port.
keys_to "$page" key Tab Tab ctrl+a
keys_to "$page" type --delay 30 updates.example.internal
keys_to "$page" key Tab ctrl+a
keys_to "$page" type --delay 30 18805
shot page-filled
keys_to "$page" key Return # 설치
wait_until 120 has_window '^KELD 가맹점 관리' || true
sleep 3
page=$(window_named '^KELD 가맹점 관리')
[ -n "$page" ] || fatal "the setup's last page did not come"
shot finished
keys_to "$page" key space Return # untick "KELD 실행하기", 마침
wait $setup_pid || fail "the setup run by hand ended with $?"
expect_setting UPDATE_SERVER updates.example.internal "the page"
expect_setting UPDATE_PORT 18805 "the page"
expect_setting DB_SERVER 127.0.0.1 "the page"
expect_setting DB_PORT "$db_port" "the page"
expect_setting DB_CONNECTION "" "the page"

# The silent uninstall, as a distribution tool runs it: the password goes, the settings stay.
run_uninstaller /S || fail "the silent uninstall failed"
wait_uninstalled
[ ! -e "$instdir" ] || fail "the silent uninstall left $instdir"
password_remembered && fail "the silent uninstall left the remembered password"
expect_setting CHECK_PW "" "the silent uninstall"
expect_setting PW_STORED "" "the silent uninstall"
expect_setting DB_SERVER 127.0.0.1 "the silent uninstall"
expect_setting UPDATE_SERVER updates.example.internal "the silent uninstall"

# The uninstall by hand asks; with 설정 ticked the settings go too.
[ "$(silent_setup)" = 0 ] || fatal "installing again failed: $(cat "$work/setup.log")"
expect_setting DB_SERVER 127.0.0.1 "installing again"
run_uninstaller || fail "the uninstaller failed"
wait_until 60 has_window '제거' || fatal "no uninstall window"
page=$(window_named '제거')
sleep 1
shot uninstall-confirm
keys_to "$page" key Return # 다음
sleep 2
shot uninstall-choose
# The list: the program (always), the password (ticked), the settings (not ticked), which is
# ticked with a click on its box (Wine's tree of the page takes no Space).
xdotool mousemove --window "$page" 215 190 click 1
sleep 0.5
shot uninstall-chosen
keys_to "$page" key Return # 제거
sleep 3
shot uninstall-done
keys_to "$page" key Return # 닫기
wait_uninstalled
[ ! -e "$instdir" ] || fail "the uninstall by hand left $instdir"
wine reg query 'HKCU\Software\CKELDApp' >/dev/null 2>&1 && fail "the uninstall by hand left the settings: $(wine_reg_values "$settings" | tr '\n' ' ')"

# A PC leaving the fleet: a silent uninstall with /REMOVESETTINGS takes the settings too.
[ "$(silent_setup /DBSERVER=db.example.internal)" = 0 ] || fatal "installing again failed: $(cat "$work/setup.log")"
expect_setting DB_SERVER db.example.internal "installing after the settings were removed"
run_uninstaller /S /REMOVESETTINGS || fail "the silent uninstall failed"
wait_uninstalled
wine reg query 'HKCU\Software\CKELDApp' >/dev/null 2>&1 && fail "/REMOVESETTINGS left the settings"

[ $failures -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "PASS: the setup takes the shop's settings from its command line, a file and its page; the uninstall removes the password, and the settings when asked"
