#!/usr/bin/env bash
# Installs a KELD setup under Wine, in a throwaway Wine prefix on a display of its own (Xvfb), and
# checks what a clerk gets: the files (exactly the staged ones when STAGE_DIR is given), the
# Start-menu shortcut, the entry in "Apps"; that the program started from the shortcut opens its
# window (a setup meanwhile stops) and ends when it is closed; that installing again over it keeps a
# clerk's own file in the folder; that the silent uninstall leaves nothing of the program but the
# clerk's settings.
# Prints how long each step took.
#   tests/windows/installer.sh SETUP_EXE WINDOW_TITLE [STAGE_DIR]
# KELD_INSTALLER_TEST_DB_CONNECTION: the connection string the installed client is given (with
# SyncClock off) before it starts; the client shows its window once the database has answered its
# version check. ODBCSYSINI and ODBCINI pass through to it.
# KELD_WINE_USER: the name of the prefix's Windows user and so of its profile folder (Wine takes it
# from USER), e.g. a Hangul name; by default the caller's. Wine runs in the Korean locale.
set -euo pipefail
. "$(dirname "$0")/wine-profile.sh"
[ $# -ge 2 ] && [ $# -le 3 ] || { echo "usage: $0 SETUP_EXE WINDOW_TITLE [STAGE_DIR]" >&2; exit 2; }
setup=$(realpath "$1") title=$2 stage=${3:-}
[ -f "$setup" ] || { echo "$0: no $setup" >&2; exit 2; }
[[ $(basename "$setup") =~ ^KELD-([0-9]+\.[0-9]+\.[0-9]+)-setup\.exe$ ]] ||
    { echo "$0: $setup is not named KELD-X.Y.Z-setup.exe" >&2; exit 2; }
version=${BASH_REMATCH[1]}
for tool in wine wineboot wineserver Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$0: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d /tmp/keld-wine-test.XXXXXX)
xvfb=
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
wine_throwaway_prefix "$work"
[ -z "${KELD_WINE_USER:-}" ] || export USER=$KELD_WINE_USER LOGNAME=$KELD_WINE_USER
# A Korean Windows, as a shop's counter has.
wine_korean_locale "$work/locale" || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
ms() { echo $(($(date +%s%N) / 1000000)); }
started=
took() { printf '%-34s %6d ms\n' "$1" $(($(ms) - started)); }

# --- the display and the prefix -------------------------------------------------------------------
own_display "$work" || { cat "$work/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }

# The server stays up between the steps (each wine call would otherwise start it and Wine's
# services anew), so the times below are the programs' own; wineserver -k ends it.
mkdir -p "$WINEPREFIX"
wineserver -p
started=$(ms)
timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; echo "FAIL: wineboot" >&2; exit 1; }
took "wineboot -i"

# Windows' folders of this prefix, as Wine sees them and as Unix paths.
local_appdata=$(wine_user_folder LOCALAPPDATA) appdata=$(wine_user_folder APPDATA)
[ -n "$local_appdata" ] && [ -n "$appdata" ] || { echo "FAIL: no LOCALAPPDATA or APPDATA in the prefix" >&2; exit 1; }
instdir_win="$local_appdata\\Programs\\KELD"
instdir=$(winepath -u "$instdir_win" 2>/dev/null)
instdir=${instdir%/}
shortcut="$(winepath -u "$appdata" 2>/dev/null)/Microsoft/Windows/Start Menu/Programs/KELD 가맹점 관리.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KELD'
settings='HKCU\Software\CKELDApp\KELD\SETTING'

install() {
    timeout 300 wine "$setup" /S >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "$1: the setup failed"; }
}

# --- install ---------------------------------------------------------------------------------------
started=$(ms)
install "install"
took "install (silent)"

[ -d "$instdir" ] || { fail "nothing in $instdir_win"; exit 1; }
installed=$(cd "$instdir" && find . -type f -printf '%P\n' | LC_ALL=C sort)
if [ -n "$stage" ]; then
    expected=$( (cd "$stage" && find . -type f -printf '%P\n'; echo uninstall.exe) | LC_ALL=C sort)
    [ "$installed" = "$expected" ] || fail "installed files differ from the staged ones:
$(diff <(echo "$expected") <(echo "$installed") || true)"
    while IFS= read -r file; do
        cmp -s "$stage/$file" "$instdir/$file" || fail "$file differs from the staged one"
    done < <(cd "$stage" && find . -type f -printf '%P\n')
else
    for file in KELD.exe Zrrn.exe uninstall.exe platforms/qwindows.dll translations/qtbase_ko.qm \
                fonts/NanumGothic.ttf; do
        grep -qxF "$file" <<<"$installed" || fail "$file is not installed"
    done
fi

[ -f "$shortcut" ] || fail "no Start-menu shortcut $shortcut"
if [ -f "$shortcut" ]; then
    target=$(lnk_target "$shortcut" || true)
    [ "$target" = "$instdir_win\\KELD.exe" ] || fail "the shortcut names '$target', not $instdir_win\\KELD.exe"
fi

values=$(wine_reg_values "$key")
expect_value() {
    local got
    got=$(awk -F'\t' -v n="$1" '$1 == n { print $2 }' <<<"$values")
    [ "$got" = "$2" ] || fail "uninstall key: $1 is '$got', expected '$2'"
}
expect_value DisplayName "KELD 가맹점 관리"
expect_value DisplayVersion "$version"
expect_value Publisher "KELD developers"
expect_value UninstallString "\"$instdir_win\\uninstall.exe\""
expect_value QuietUninstallString "\"$instdir_win\\uninstall.exe\" /S"
expect_value InstallLocation "$instdir_win"
expect_value DisplayIcon "$instdir_win\\KELD.exe,0"
expect_value NoModify dword:00000001
expect_value NoRepair dword:00000001
size=$(awk -F'\t' '$1 == "EstimatedSize" { print $2 }' <<<"$values")
size=${size#dword:}
size=$((16#${size:-0}))
actual_kb=$(du -sk --apparent-size "$instdir" | cut -f1)
[ "$size" -gt $((actual_kb / 2)) ] && [ "$size" -le $((actual_kb * 2)) ] ||
    fail "uninstall key: EstimatedSize is $size KB, the folder holds $actual_kb KB"

# --- the program, started from its shortcut --------------------------------------------------------
pattern="^$(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$title")\$"
programs() { wine_prefix_processes '\\Programs\\KELD\\KELD\.exe'; }
if [ -n "${KELD_INSTALLER_TEST_DB_CONNECTION:-}" ]; then
    client_settings='HKCU\Software\CKELDApp\KELD\SETTING'
    wine reg add "$client_settings" /v DB_CONNECTION /t REG_SZ /d "$KELD_INSTALLER_TEST_DB_CONNECTION" /f \
        >/dev/null 2>&1 || fail "reg add DB_CONNECTION"
    wine reg add "$client_settings" /v SyncClock /t REG_SZ /d false /f >/dev/null 2>&1 || fail "reg add SyncClock"
fi
started=$(ms)
# start returns at once for a shortcut: the program is followed by its window and its process.
wine start /unix "$shortcut" >"$work/program.log" 2>&1 || fail "wine start of the shortcut"
window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    fail "no window titled '$title' within 60 s"
    cat "$work/program.log" >&2
else
    took "start to window"
    [ -n "$(programs)" ] || fail "the window is there but no KELD.exe of this prefix runs"
    # A silent setup does not write over the running program: it ends with status 2.
    status=0
    timeout 120 wine "$setup" /S >/dev/null 2>&1 || status=$?
    [ $status -eq 2 ] || fail "a silent setup while the program runs: exit $status, expected 2"
    # What closing the window does: WM_CLOSE to the program's windows.
    started=$(ms)
    wine taskkill /im KELD.exe >/dev/null 2>&1 || fail "taskkill /im KELD.exe"
    for _ in $(seq 150); do [ -n "$(programs)" ] || break; sleep 0.2; done
    if [ -n "$(programs)" ]; then
        fail "the program did not end within 30 s of closing its window"
    else
        took "close to end"
    fi
    [ -z "$(xdotool search --name "$pattern" 2>/dev/null)" ] || fail "a window titled '$title' stays"
fi

# --- again over it: the installed version goes through its own uninstaller first -------------------
echo "the clerk's own" >"$instdir/notes.txt"
wine reg add "$settings" /v Probe /d kept /f >/dev/null 2>&1 || fail "reg add $settings"
started=$(ms)
install "second install"
took "install again over it"
[ -f "$instdir/notes.txt" ] || fail "installing again removed a clerk's own file from the folder"
[ -f "$instdir/KELD.exe" ] && [ -f "$instdir/uninstall.exe" ] || fail "installing again left the program out"
rm -f "$instdir/notes.txt"

# --- uninstall, as "Apps" does it: the uninstaller copies itself to the temporary folder, starts the
# copy and returns; the copy is done when no program of the prefix is left but Wine's own. ---------
started=$(ms)
wine "$instdir/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log" >&2; fail "the uninstaller failed"; }
for _ in $(seq 600); do [ -n "$(wine_prefix_processes '^[A-BD-Z]:\\|^C:\\[^w]')" ] || break; sleep 0.2; done
[ -z "$(wine_prefix_processes '^[A-BD-Z]:\\|^C:\\[^w]')" ] || fail "the uninstaller did not end within 120 s"
took "uninstall (silent)"
[ ! -e "$instdir" ] || fail "left behind: $(cd "$instdir" && find . -mindepth 1 | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut stays"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall key stays: $(wine_reg_values "$key")"
grep -qxF "$(printf 'Probe\tkept')" <<<"$(wine_reg_values "$settings")" ||
    fail "uninstalling removed the clerk's settings ($settings)"

[ $failures -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "PASS: $(basename "$setup") installs, starts, installs again and uninstalls under Wine"
